import { useId, useState, type InputHTMLAttributes } from "react";
import { normalizeUrl } from "./normalize";
import { textFieldClass } from "./styles";
import { useFieldText } from "./useFieldText";

type NativeProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "onBlur">;

/**
 * An address field that completes a text without scheme with "https://" when the user leaves
 * it, and says so beside the field until the user types again.
 */
export function UrlInput({
  value,
  onChange,
  placeholder = "https://example.com",
  "aria-describedby": describedBy,
  ...rest
}: NativeProps & { value: string; onChange: (value: string) => void }) {
  const [text, setText] = useFieldText(value);
  const [schemeAdded, setSchemeAdded] = useState(false);
  const noteId = useId();
  const descriptions = [describedBy, schemeAdded ? noteId : undefined].filter(Boolean).join(" ");
  return (
    <>
      <input
        type="text"
        inputMode="url"
        spellCheck={false}
        autoComplete="off"
        className={textFieldClass}
        placeholder={placeholder}
        {...rest}
        aria-describedby={descriptions || undefined}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          setSchemeAdded(false);
        }}
        onBlur={() => {
          const normalized = normalizeUrl(text);
          setSchemeAdded(normalized !== text.trim());
          setText(normalized);
          onChange(normalized);
        }}
      />
      {schemeAdded && (
        <p id={noteId} role="status" className="mt-1 text-xs text-gray-600">
          先頭に https:// を補いました
        </p>
      )}
    </>
  );
}
