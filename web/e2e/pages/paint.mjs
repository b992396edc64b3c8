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
  await waitForFittedView(page);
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

/** Opens the gallery's first picture (花间少女, 480 × 360). */
export async function openGalleryPicture(page) {
  await (await openGallery(page)).locator("img").first().click();
  await page.getByTestId("picture-layer").waitFor();
}

/** A PNG of the given size drawn in the page: a gradient with a dark square in the middle. */
export async function makePicture(page, width, height) {
  const dataUrl = await page.evaluate(
    ([w, h]) => {
      const canvas = document.createElement("canvas");
      canvas.width = w;
      canvas.height = h;
      const g = canvas.getContext("2d");
      const gradient = g.createLinearGradient(0, 0, w, h);
      gradient.addColorStop(0, "#3b82f6");
      gradient.addColorStop(1, "#f59e0b");
      g.fillStyle = gradient;
      g.fillRect(0, 0, w, h);
      g.fillStyle = "#1f2937";
      g.fillRect(w / 3, h / 3, w / 3, h / 3);
      return canvas.toDataURL("image/png");
    },
    [width, height],
  );
  return Buffer.from(dataUrl.slice(dataUrl.indexOf(",") + 1), "base64");
}

/** Opens a picture through the header's upload button and waits until it is shown at its size. */
export async function openPictureFile(page, name, buffer, [width, height]) {
  await page.getByTestId("editor-header").locator('input[type="file"]').setInputFiles({ name, mimeType: "image/png", buffer });
  await page.waitForFunction(
    ([w, h]) => {
      const canvas = document.querySelector('[data-testid="picture-layer"]');
      return canvas && canvas.width === w && canvas.height === h;
    },
    [width, height],
  );
}

/** Painted (non-transparent) pixels of a canvas found by test id. */
export async function paintedPixels(page, testId) {
  return page.evaluate((id) => {
    const canvas = document.querySelector(`[data-testid="${id}"]`);
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let painted = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 0) painted++;
    return painted;
  }, testId);
}

/** Waits until the picture sits centred at the fit scale, the reset animation over. */
export async function waitForFittedView(page) {
  await page.waitForFunction(() => {
    const layer = document.querySelector('[data-testid="mask-layer"]');
    if (!layer) return false;
    const { width: w, height: h } = layer;
    const room = window.innerHeight - 200;
    const fit = w > window.innerWidth || h > room ? Math.min(window.innerWidth / w, room / h) : 1;
    const rect = layer.getBoundingClientRect();
    const near = (a, b) => Math.abs(a - b) < 0.5;
    return near(rect.width, w * fit) && near(rect.left, (window.innerWidth - w * fit) / 2) && near(rect.top, (window.innerHeight - h * fit) / 2);
  });
}

/** Drags the middle of `locator` by (dx, dy) screen pixels in a few steps. */
export async function dragBy(page, locator, dx, dy) {
  // Whole pixels, so the distance travelled is exactly (dx, dy).
  const box = await locator.boundingBox();
  const x = Math.round(box.x + box.width / 2);
  const y = Math.round(box.y + box.height / 2);
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 4; i++) await page.mouse.move(x + (dx * i) / 4, y + (dy * i) / 4);
  await page.mouse.up();
}

/** The crop or extend rectangle in picture pixels, as {x, y, width, height}. */
export async function overlayRect(page, testId) {
  return page.getByTestId(testId).evaluate((el) => ({
    x: parseFloat(el.style.left),
    y: parseFloat(el.style.top),
    width: parseFloat(el.style.width),
    height: parseFloat(el.style.height),
  }));
}

/** Stores a picture in the inpainting service's output folder, as saving does. */
export async function savePicture(urls, name, buffer) {
  const form = new FormData();
  form.append("file", new Blob([buffer], { type: "image/png" }), name);
  const answer = await fetch(`${urls.inpaint}/save_image`, { method: "POST", body: form });
  if (!answer.ok) throw new Error(`save_image answered ${answer.status}: ${await answer.text()}`);
}
