// Text contrast as WCAG measures it, computed from the colours that Chromium paints.

/**
 * Every piece of text inside `selector` whose contrast against what lies behind it is below
 * `minimum`, as { text, ratio }. Disabled controls (drawn faded on purpose) and text that is
 * not shown are left out.
 */
export function lowContrastTexts(page, selector, minimum = 4.5) {
  return page.evaluate(
    ([rootSelector, least]) => {
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 1;
      const context = canvas.getContext("2d", { willReadFrequently: true });
      // Any CSS colour (oklch included) as the sRGB bytes and alpha that the browser paints.
      const rgba = (colour) => {
        context.clearRect(0, 0, 1, 1);
        context.fillStyle = colour;
        context.fillRect(0, 0, 1, 1);
        const [r, g, b, a] = context.getImageData(0, 0, 1, 1).data;
        return [r, g, b, a / 255];
      };
      const over = ([r, g, b, a], [br, bg, bb]) => [r * a + br * (1 - a), g * a + bg * (1 - a), b * a + bb * (1 - a)];
      const background = (element) => {
        const layers = [];
        for (let at = element; at; at = at.parentElement) {
          const colour = rgba(getComputedStyle(at).backgroundColor);
          if (colour[3] > 0) layers.push(colour);
          if (colour[3] >= 1) break;
        }
        return layers.reduceRight((below, layer) => over(layer, below), [255, 255, 255]);
      };
      const luminance = (rgb) => {
        const [r, g, b] = rgb.map((v) => {
          const c = v / 255;
          return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const faded = (element) => {
        for (let at = element; at; at = at.parentElement) {
          if (at.matches(":disabled") || Number(getComputedStyle(at).opacity) < 1) return true;
        }
        return false;
      };
      const failures = [];
      for (const root of document.querySelectorAll(rootSelector)) {
        const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const element = node.parentElement;
          const text = node.textContent.trim();
          if (!text || !element || element.closest("option, [aria-hidden='true'], .sr-only")) continue;
          if (element.getClientRects().length === 0 || faded(element)) continue;
          const behind = background(element);
          const ink = over(rgba(getComputedStyle(element).color), behind);
          const [light, dark] = [luminance(ink), luminance(behind)].sort((a, b) => b - a);
          const ratio = (light + 0.05) / (dark + 0.05);
          if (ratio < least) failures.push({ text: text.slice(0, 40), ratio: Math.round(ratio * 100) / 100 });
        }
      }
      return failures;
    },
    [selector, minimum],
  );
}
