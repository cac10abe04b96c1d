// The product's web pages. Each address is a build setting (a VITE_… variable at
// `npm run build`); the defaults lie in the reserved ".invalid" domain, so a build that
// names no real site opens nothing by accident.

const chosen = (value: string | undefined, fallback: string) => (value ? value : fallback);

export const helpAddresses = {
  guide: chosen(import.meta.env.VITE_HELP_URL, "https://quillmarsh.invalid/help"),
  faq: chosen(import.meta.env.VITE_FAQ_URL, "https://quillmarsh.invalid/faq"),
  privacy: chosen(import.meta.env.VITE_PRIVACY_URL, "https://quillmarsh.invalid/privacy"),
  terms: chosen(import.meta.env.VITE_TERMS_URL, "https://quillmarsh.invalid/terms"),
};
