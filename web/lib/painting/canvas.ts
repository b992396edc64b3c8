// Picture work on a canvas: cutting server pictures back to the asked size and preparing
// an initial image for the server. Browser only; the geometry is pure and tested.
import { roundUpToStep } from "./sizes";

/** Where a picture lands when scaled to cover a width × height area, centred. */
export function coverPlacement(width: number, height: number, pictureWidth: number, pictureHeight: number) {
  const scale = Math.max(width / pictureWidth, height / pictureHeight);
  return {
    x: (width - pictureWidth * scale) / 2,
    y: (height - pictureHeight * scale) / 2,
    width: pictureWidth * scale,
    height: pictureHeight * scale,
  };
}

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.crossOrigin = "anonymous";
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("the picture could not be read"));
    image.src = src;
  });
}

function canvasOf(width: number, height: number): [HTMLCanvasElement, CanvasRenderingContext2D] {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("no 2D canvas");
  return [canvas, context];
}

/** The top-left width × height of a picture at 1:1 scale, as PNG. */
export async function cropTopLeft(blob: Blob, width: number, height: number): Promise<Blob> {
  const url = URL.createObjectURL(blob);
  try {
    const image = await loadImage(url);
    const [canvas, context] = canvasOf(width, height);
    context.drawImage(image, 0, 0, width, height, 0, 0, width, height);
    return await new Promise<Blob>((resolve, reject) =>
      canvas.toBlob((png) => (png ? resolve(png) : reject(new Error("the picture could not be encoded"))), "image/png"),
    );
  } finally {
    URL.revokeObjectURL(url);
  }
}

/**
 * An initial image as a PNG data URL on a "#333" ground: at its own size for an upscale
 * (no target), else covering the target size inside a canvas rounded up to 64.
 */
export async function prepareInitialImage(
  src: string,
  target: { width: number; height: number } | null,
  readBlob: (url: string) => Promise<Blob>,
): Promise<string> {
  let local = src;
  let owned = false;
  if (!src.startsWith("data:") && !src.startsWith("blob:")) {
    local = URL.createObjectURL(await readBlob(src));
    owned = true;
  }
  try {
    const image = await loadImage(local);
    const width = target ? roundUpToStep(target.width) : image.naturalWidth;
    const height = target ? roundUpToStep(target.height) : image.naturalHeight;
    const [canvas, context] = canvasOf(width, height);
    context.fillStyle = "#333";
    context.fillRect(0, 0, width, height);
    if (target) {
      const place = coverPlacement(target.width, target.height, image.naturalWidth, image.naturalHeight);
      context.drawImage(image, place.x, place.y, place.width, place.height);
    } else {
      context.drawImage(image, 0, 0);
    }
    return canvas.toDataURL("image/png");
  } finally {
    if (owned) URL.revokeObjectURL(local);
  }
}
