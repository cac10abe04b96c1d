import type { TextareaHTMLAttributes } from "react";
import { parseLineList } from "./normalize";
import { textFieldClass } from "./styles";
import { useFieldText } from "./useFieldText";

type NativeProps = Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, "value" | "onChange" | "onBlur">;

export function LineListInput({
  value,
  onChange,
  onLeave,
  normalizeItem,
  ...rest
}: NativeProps & {
  value: string[];
  onChange: (value: string[]) => void;
  onLeave?: () => void;
  normalizeItem?: (line: string) => string;
}) {
  const [text, setText] = useFieldText(value.join("\n"));
  return (
    <textarea
      spellCheck={false}
      className={`${textFieldClass} h-20 resize-y`}
      {...rest}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => {
        const list = parseLineList(text, normalizeItem);
        setText(list.join("\n"));
        onChange(list);
        onLeave?.();
      }}
    />
  );
}
