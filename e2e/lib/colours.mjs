// Tells the colour family of an element's background or text, whatever notation the style sheet uses.

/** "grey", "red", "orange", "yellow", "green" or "blue" for the element's background colour. */
export function backgroundFamily(locator) {
  return colourFamily(locator, "backgroundColor");
}

/** The same for the colour of the element's text. */
export function textFamily(locator) {
  return colourFamily(locator, "color");
}

async function colourFamily(locator, property) {
  // The browser turns any notation into sRGB bytes when it paints one pixel of it.
  const [r, g, b] = await locator.evaluate((element, name) => {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const context = canvas.getContext("2d");
    context.fillStyle = getComputedStyle(element)[name];
    context.fillRect(0, 0, 1, 1);
    return [...context.getImageData(0, 0, 1, 1).data];
  }, property);
  const { chroma, hue } = oklch(r, g, b);
  // The style sheet's greys lean slightly to blue.
  if (chroma < 0.012 || (chroma < 0.06 && hue > 220 && hue < 290)) return "grey";
  if (hue < 40 || hue >= 340) return "red";
  if (hue < 85) return "orange";
  if (hue < 120) return "yellow";
  if (hue < 180) return "green";
  return "blue";
}

/** Chroma and hue (degrees) of an sRGB colour in the OKLCH space, where hues are even. */
function oklch(r, g, b) {
  const linear = (v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const [lr, lg, lb] = [linear(r), linear(g), linear(b)];
  const l = Math.cbrt(0.4122214708 * lr + 0.5363325363 * lg + 0.0514459929 * lb);
  const m = Math.cbrt(0.2119034982 * lr + 0.6806995451 * lg + 0.1073969566 * lb);
  const s = Math.cbrt(0.0883024619 * lr + 0.2817188376 * lg + 0.6299787005 * lb);
  const a = 1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s;
  const bb = 0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s;
  return { chroma: Math.hypot(a, bb), hue: ((Math.atan2(bb, a) * 180) / Math.PI + 360) % 360 };
}
