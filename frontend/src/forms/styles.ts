// The shared look of text fields; width is chosen by each field.
export const fieldLook =
  "block rounded border border-gray-300 bg-white px-3 py-1.5 text-sm text-gray-900 placeholder:text-gray-500 " +
  "focus:border-blue-500 focus:ring-2 focus:ring-blue-200 focus:outline-none disabled:bg-gray-50 " +
  "aria-[invalid=true]:border-red-500";

export const textFieldClass = `${fieldLook} w-full`;
