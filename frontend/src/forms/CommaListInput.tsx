import type { InputHTMLAttributes } from "react";
import { joinCommaList, parseCommaList } from "./normalize";
import { textFieldClass } from "./styles";
import { useFieldText } from "./useFieldText";

type NativeProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "onBlur">;

export function CommaListInput({
  value,
  onChange,
  normalizeItem,
  displayItem,
  ...rest
}: NativeProps & {
  value: string[];
  onChange: (value: string[]) => void;
  normalizeItem?: (item: string) => string;
  displayItem?: (item: string) => string;
}) {
  const [text, setText] = useFieldText(joinCommaList(value, displayItem));
  return (
    <input
      type="text"
      spellCheck={false}
      autoComplete="off"
      className={textFieldClass}
      {...rest}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => {
        const list = parseCommaList(text, normalizeItem);
        setText(joinCommaList(list, displayItem));
        onChange(list);
      }}
    />
  );
}
