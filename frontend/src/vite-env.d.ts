// Addresses of the product's web pages, chosen when the page is built (help/addresses.ts).
interface ImportMetaEnv {
  readonly VITE_HELP_URL?: string;
  readonly VITE_FAQ_URL?: string;
  readonly VITE_PRIVACY_URL?: string;
  readonly VITE_TERMS_URL?: string;
}
