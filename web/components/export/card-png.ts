// The picture card as one PNG, however tall: the card's SVG image is drawn band by band into
// one small canvas and each band's pixel rows go straight into the PNG. A single canvas of the
// whole card would pass the engines' limits on a canvas's side (32,767 px in Chromium) or area
// for a long conversation or a high pixel ratio.
import { createPngWriter } from "@/lib/png-writer";
import { snapshotElement } from "./card-snapshot";

/** Rows of one band in device pixels: far inside every engine's canvas limits. */
export const BAND_ROWS = 4096;

export interface CardPngOptions {
  background?: string;
  pixelRatio?: number;
  bandRows?: number;
}

export async function renderCardPng(card: HTMLElement, options: CardPngOptions = {}): Promise<Blob> {
  const background = options.background ?? "#ffffff";
  const ratio = options.pixelRatio ?? (window.devicePixelRatio || 1);
  const { image, width, height } = await snapshotElement(card);
  const columns = Math.round(width * ratio);
  const rows = Math.round(height * ratio);
  const png = createPngWriter(columns, rows);
  const canvas = document.createElement("canvas");
  canvas.width = columns;
  canvas.height = Math.min(options.bandRows ?? BAND_ROWS, rows);
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) throw new Error("no 2D canvas to draw the card on");
  for (let top = 0; top < rows; top += canvas.height) {
    const band = Math.min(canvas.height, rows - top);
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.fillStyle = background;
    context.fillRect(0, 0, columns, canvas.height);
    // The whole image, shifted up to this band; the canvas clips it to the band's rows.
    context.setTransform(ratio, 0, 0, ratio, 0, -top);
    context.drawImage(image, 0, 0);
    await png.addRows(context.getImageData(0, 0, columns, band).data, band);
  }
  return png.finish();
}
