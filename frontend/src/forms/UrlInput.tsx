import type { InputHTMLAttributes } from "react";
import { normalizeUrl } from "./normalize";
import { textFieldClass } from "./styles";
import { useFieldText } from "./useFieldText";

type NativeProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "onBlur">;

export function UrlInput({
  value,
  onChange,
  placeholder = "https://example.com",
  ...rest
}: NativeProps & { value: string; onChange: (value: string) => void }) {
  const [text, setText] = useFieldText(value);
  return (
    <input
      type="text"
      inputMode="url"
      spellCheck={false}
      autoComplete="off"
      className={textFieldClass}
      placeholder={placeholder}
      {...rest}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => {
        const normalized = normalizeUrl(text);
        setText(normalized);
        onChange(normalized);
      }}
    />
  );
}
