// Tells the colour family of an element's background, whatever notation the style sheet uses.

/** "grey", "red", "orange", "yellow", "green" or "blue" for the element's background colour. */
export async function backgroundFamily(locator) {
  // The browser turns any notation into sRGB bytes when it paints one pixel of it.
  const [r, g, b] = await locator.evaluate((element) => {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const context = canvas.getContext("2d");
    context.fillStyle = getComputedStyle(element).backgroundColor;
    context.fillRect(0, 0, 1, 1);
    return [...context.getImageData(0, 0, 1, 1).data];
  });
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  if (max - min < 12) return "grey";
  let hue;
  if (max === r) hue = (60 * ((g - b) / (max - min)) + 360) % 360;
  else if (max === g) hue = 60 * ((b - r) / (max - min) + 2);
  else hue = 60 * ((r - g) / (max - min) + 4);
  if (hue < 20 || hue >= 330) return "red";
  if (hue < 45) return "orange";
  if (hue < 70) return "yellow";
  if (hue < 170) return "green";
  return "blue";
}
