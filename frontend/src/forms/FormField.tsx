import type { ReactNode } from "react";
import { HintIcon } from "./HintIcon";

export interface FormFieldProps {
  label: string;
  htmlFor?: string;
  required?: boolean;
  hint?: string;
  /** Why the entry cannot be saved; shown under the control, which names it with `errorProps`. */
  error?: string;
  children: ReactNode;
  className?: string;
}

export const fieldErrorId = (controlId: string) => `${controlId}-error`;

/** What a control carries while its field is wrong: marked invalid, described by the field's message. */
export function errorProps(controlId: string, error: string | undefined) {
  return error ? { "aria-invalid": true, "aria-describedby": fieldErrorId(controlId) } : {};
}

/** A label line (with "*" when required and a hint badge when given) above its control. */
export function FormField({ label, htmlFor, required = false, hint, error, children, className = "" }: FormFieldProps) {
  return (
    <div className={className}>
      <div className="mb-1.5 flex items-center gap-1.5">
        <label htmlFor={htmlFor} className="text-sm font-medium text-gray-700">
          {label}
          {required && (
            <span aria-hidden="true" className="ml-0.5 text-red-600">
              *
            </span>
          )}
        </label>
        {hint && <HintIcon hint={hint} />}
      </div>
      {children}
      {error && htmlFor && (
        <p id={fieldErrorId(htmlFor)} className="mt-1 text-sm text-red-700">
          {error}
        </p>
      )}
    </div>
  );
}
