/** Encodes the picture at a size and JPEG quality, as a data URL. */
export type JpegEncoder = (width: number, height: number, quality: number) => string;

/**
 * The compression loop: lower the quality by 0.1 while it is above 0.5, then
 * shrink both sides by a tenth, until the encoding is no longer than `maxLength`.
 * Fails instead of looping forever when even a 1-pixel picture does not fit.
 */
export function compressWith(encode: JpegEncoder, width: number, height: number, maxLength: number): string {
  let quality = 0.9;
  let dataUrl = encode(width, height, quality);
  while (dataUrl.length > maxLength) {
    if (quality > 0.5) {
      quality -= 0.1;
    } else {
      width *= 0.9;
      height *= 0.9;
      if (width < 1 || height < 1) {
        throw new Error(`the picture cannot be made smaller than ${maxLength} characters`);
      }
    }
    dataUrl = encode(width, height, quality);
  }
  return dataUrl;
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("the file cannot be read"));
    reader.readAsDataURL(file);
  });
}

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("the file is not a picture that can be shown"));
    image.src = src;
  });
}

/**
 * A JPEG data URL of the picture no longer than `maxLength` characters (the chat
 * passes 262144). Rejects when the file cannot be read or is not a picture.
 */
export async function compressImage(file: Blob, maxLength: number): Promise<string> {
  const image = await loadImage(await readAsDataUrl(file));
  const canvas = document.createElement("canvas");
  const context = canvas.getContext("2d");
  if (!context) throw new Error("no canvas to draw the picture");
  const encode: JpegEncoder = (width, height, quality) => {
    canvas.width = width;
    canvas.height = height;
    context.drawImage(image, 0, 0, width, height);
    return canvas.toDataURL("image/jpeg", quality);
  };
  return compressWith(encode, image.width, image.height, maxLength);
}
