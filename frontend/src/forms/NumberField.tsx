import { useEffect, useId, useState } from "react";
import { FormField } from "./FormField";
import { fieldLook } from "./styles";

function numberOf(text: string, integer: boolean): number {
  const n = Number(text);
  if (!Number.isFinite(n)) return 0;
  return integer ? Math.trunc(n) : n;
}

/**
 * A number that changes the form at every keystroke; an emptied field counts as 0.
 * The text is kept while it means the same number, so "0.", "" or "1.50" can be typed.
 * Integer settings drop a typed fraction.
 */
export function NumberField({
  id,
  value,
  onChange,
  min,
  step = 1,
  integer = true,
  wide = false,
}: {
  id?: string;
  value: number;
  onChange: (value: number) => void;
  min: number;
  step?: number;
  integer?: boolean;
  wide?: boolean;
}) {
  const [text, setText] = useState(String(value));
  useEffect(() => {
    setText((current) => (numberOf(current, integer) === value ? current : String(value)));
  }, [value, integer]);
  return (
    <input
      id={id}
      type="number"
      min={min}
      step={step}
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        onChange(numberOf(e.target.value, integer));
      }}
      className={`${fieldLook} ${wide ? "w-28" : "w-24"} tabular-nums`}
    />
  );
}

/** A labelled number field, as the editor's rows of numbers use it. */
export function LabelledNumberField({
  label,
  hint,
  ...field
}: Omit<Parameters<typeof NumberField>[0], "id"> & { label: string; hint?: string }) {
  const id = useId();
  return (
    <FormField label={label} hint={hint} htmlFor={id}>
      <NumberField id={id} {...field} />
    </FormField>
  );
}
