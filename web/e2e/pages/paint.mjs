// Page object of the image editor at "/paint".

export async function openEditor(newPage, options = {}) {
  const page = await newPage({ path: "/paint", width: 1280, height: 800, ...options });
  await page.getByTestId("editor-header").waitFor();
  return page;
}

export function toolbarButton(page, name) {
  return page.getByTestId("editor-toolbar").getByRole("button", { name, exact: true });
}

/** Opens the gallery with its button and waits for the category's thumbnails. */
export async function openGallery(page) {
  await page.getByRole("button", { name: "画廊" }).click();
  const dialog = page.getByTestId("gallery-dialog");
  await dialog.waitFor();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="gallery-dialog"] img').length > 0);
  return dialog;
}

/** The picture layer's pixels inside a box, as one array. */
export async function picturePixels(page, box) {
  return page.evaluate(({ x, y, width, height }) => {
    const canvas = document.querySelector('[data-testid="picture-layer"]');
    return Array.from(canvas.getContext("2d").getImageData(x, y, width, height).data);
  }, box);
}

export async function pictureSize(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('[data-testid="picture-layer"]');
    return canvas ? [canvas.width, canvas.height] : null;
  });
}

/** Drags the brush across the picture between two points given in picture pixels. */
export async function paintStroke(page, from, to) {
  const rect = await page.getByTestId("mask-layer").boundingBox();
  const size = await pictureSize(page);
  const scale = rect.width / size[0];
  const at = (p) => [rect.x + p.x * scale, rect.y + p.y * scale];
  await page.mouse.move(...at(from));
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) {
    await page.mouse.move(...at({ x: from.x + ((to.x - from.x) * i) / 10, y: from.y + ((to.y - from.y) * i) / 10 }));
  }
  await page.mouse.up();
}
