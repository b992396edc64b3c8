// Pictures and masks on canvases: decoding for drawing, mask drawing, data URLs and
// downloads. Only the browser has these; the editor store takes them as a dependency.

export interface DecodedPicture {
  width: number;
  height: number;
  image: CanvasImageSource;
  blob: Blob;
}

export interface StrokeLine {
  size: number;
  pts: { x: number; y: number }[];
}

export async function decodePicture(blob: Blob): Promise<DecodedPicture> {
  const url = URL.createObjectURL(blob);
  try {
    const image = new Image();
    image.src = url;
    await image.decode().catch(() => {
      throw new Error("The picture cannot be read");
    });
    return { width: image.naturalWidth, height: image.naturalHeight, image, blob };
  } finally {
    // The decoded image keeps its pixels; the URL is no longer needed.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
}

/** Draws each line as a round-capped polyline of its width. */
export function drawLines(ctx: CanvasRenderingContext2D, lines: StrokeLine[], color: string): void {
  ctx.strokeStyle = color;
  ctx.lineCap = "round";
  ctx.lineJoin = "round";
  for (const line of lines) {
    if (line.pts.length === 0) continue;
    ctx.lineWidth = line.size;
    ctx.beginPath();
    ctx.moveTo(line.pts[0].x, line.pts[0].y);
    // A single point still draws a dot.
    if (line.pts.length === 1) ctx.lineTo(line.pts[0].x + 0.01, line.pts[0].y);
    for (const p of line.pts.slice(1)) ctx.lineTo(p.x, p.y);
    ctx.stroke();
  }
}

function toBlob(canvas: HTMLCanvasElement, type: string): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("The mask cannot be drawn"))), type, 0.95),
  );
}

export async function drawMaskPicture(
  width: number,
  height: number,
  masks: DecodedPicture[],
  lines: StrokeLine[],
  color: string,
  jpeg = false,
): Promise<Blob> {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d")!;
  if (jpeg) {
    ctx.fillStyle = "#000000";
    ctx.fillRect(0, 0, width, height);
  }
  for (const mask of masks) ctx.drawImage(mask.image, 0, 0, width, height);
  drawLines(ctx, lines, color);
  return toBlob(canvas, jpeg ? "image/jpeg" : "image/png");
}

export function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("The file cannot be read"));
    reader.readAsDataURL(blob);
  });
}

export function downloadBlob(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
