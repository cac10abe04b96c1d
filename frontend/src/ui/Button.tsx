import type { ComponentPropsWithRef } from "react";

export type ButtonRole = "primary" | "secondary" | "danger" | "caution" | "link";
export type LinkTone = "blue" | "grey" | "red";

const base =
  "inline-flex items-center justify-center gap-1 whitespace-nowrap transition-colors " +
  "focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-blue-500 " +
  "disabled:opacity-40 disabled:cursor-not-allowed";

const boxed = "h-9 rounded-md px-4 text-sm";

const roleClasses: Record<Exclude<ButtonRole, "link">, string> = {
  primary: `${boxed} bg-blue-600 font-medium text-white enabled:hover:bg-blue-700`,
  secondary: `${boxed} border border-gray-300 bg-transparent text-gray-700 enabled:hover:bg-gray-100`,
  danger: `${boxed} bg-red-600 font-medium text-white enabled:hover:bg-red-700`,
  // The action offered inside an orange notice.
  caution: `${boxed} bg-orange-700 font-medium text-white enabled:hover:bg-orange-800`,
};

const linkTones: Record<LinkTone, string> = {
  blue: "text-blue-600",
  grey: "text-gray-600",
  red: "text-red-600",
};

export interface ButtonProps extends ComponentPropsWithRef<"button"> {
  variant?: ButtonRole;
  tone?: LinkTone;
}

/** The button roles of the interface; a disabled button keeps its place at 40 % opacity. */
export function Button({
  variant = "secondary",
  tone = "blue",
  className = "",
  type = "button",
  ...rest
}: ButtonProps) {
  const look =
    variant === "link" ? `text-sm ${linkTones[tone]} enabled:hover:underline underline-offset-2` : roleClasses[variant];
  return <button type={type} className={`${base} ${look} ${className}`} {...rest} />;
}
