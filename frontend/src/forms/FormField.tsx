import type { ReactNode } from "react";
import { HintIcon } from "./HintIcon";

export interface FormFieldProps {
  label: string;
  htmlFor?: string;
  required?: boolean;
  hint?: string;
  children: ReactNode;
  className?: string;
}

/** A label line (with "*" when required and a hint badge when given) above its control. */
export function FormField({ label, htmlFor, required = false, hint, children, className = "" }: FormFieldProps) {
  return (
    <div className={className}>
      <div className="mb-1.5 flex items-center gap-1.5">
        <label htmlFor={htmlFor} className="text-sm font-medium text-gray-700">
          {label}
          {required && <span className="ml-0.5 text-red-500">*</span>}
        </label>
        {hint && <HintIcon hint={hint} />}
      </div>
      {children}
    </div>
  );
}
