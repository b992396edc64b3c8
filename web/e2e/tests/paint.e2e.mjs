import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import {
  openEditor,
  openGallery,
  openGalleryPicture,
  paintedPixels,
  paintStroke,
  picturePixels,
  pictureSize,
  toolbarButton,
} from "../pages/paint.mjs";

const SLOW = { timeout: 120_000 };

test("the gallery opens on 美女 and searching replaces the category's pictures", async ({ newPage }) => {
  const page = await openEditor(newPage);
  const dialog = await openGallery(page);
  assert.equal(await dialog.getByRole("tab", { selected: true }).innerText(), "美女");
  assert.equal(await dialog.getByRole("tab").count(), 20);
  await dialog.getByRole("heading", { name: "图片 (4)" }).waitFor();
  await dialog.getByPlaceholder("输入关键词搜索").fill("猫");
  await dialog.getByRole("heading", { name: "图片 (4)" }).waitFor();
  const pictures = dialog.locator("img");
  await page
    .waitForFunction(() => [...document.querySelectorAll('[data-testid="gallery-dialog"] img')].every((img) => img.alt.includes("猫")))
    .catch(async (error) => {
      // Say what the dialog showed instead, and any error it reported.
      const shown = await pictures.evaluateAll((imgs) => imgs.map((img) => img.alt));
      const notice = await page.getByTestId("editor-notification").allInnerTexts();
      const box = await dialog.getByPlaceholder("输入关键词搜索").inputValue();
      throw new Error(`${error.message}\nshown: ${shown}; box: ${box}; notice: ${notice}`);
    });
}, SLOW);

test("open a gallery picture, paint a stroke, get a result, undo, redo and save it", async ({ newPage, urls }) => {
  const page = await openEditor(newPage);
  await openGalleryPicture(page);
  assert.deepEqual(await pictureSize(page), [480, 360]);

  // The figure's face: a stroke across it is filled from its surroundings.
  const box = { x: 150, y: 110, width: 180, height: 60 };
  const before = await picturePixels(page, box);
  await paintStroke(page, { x: 170, y: 140 }, { x: 310, y: 140 });
  await toolbarButton(page, "Undo").and(page.locator(":enabled")).waitFor();
  const after = await picturePixels(page, box);
  assert.notDeepEqual(after, before, "the painted area changed");
  assert.ok(await toolbarButton(page, "Show original image").isEnabled());

  await toolbarButton(page, "Undo").click();
  assert.deepEqual(await picturePixels(page, box), before, "undo shows the opened picture again");
  assert.ok(await toolbarButton(page, "Undo").isDisabled());
  await toolbarButton(page, "Redo").click();
  assert.deepEqual(await picturePixels(page, box), after, "redo brings the result back");
  assert.ok(await toolbarButton(page, "Redo").isDisabled());

  await toolbarButton(page, "Save Image").click();
  await page.getByTestId("editor-notification").getByText("Save image success").waitFor();
  const saved = await (await fetch(`${urls.inpaint}/medias?tab=output`)).json();
  // Other tests save into the same folder; this picture is there once, at its size.
  const mine = saved.filter((m) => m.name === "花间少女");
  assert.deepEqual(mine.map((m) => [m.name, m.width, m.height]), [["花间少女", 480, 360]]);
}, SLOW);

test("a failed run keeps the stroke and says what went wrong", async ({ newPage }) => {
  // The radius the service refuses, as if an old setting had been kept. Seeded before the page
  // starts, so no write of the store can put the valid value back.
  const refused = JSON.stringify({ state: { settings: { cv2Radius: 0 } }, version: 2 });
  const page = await openEditor(newPage, { storage: { ZUSTAND_STATE: refused } });
  await openGalleryPicture(page);
  await paintStroke(page, { x: 100, y: 100 }, { x: 200, y: 120 });
  const note = page.getByTestId("editor-notification");
  await note.getByText("Something went wrong: a field has an invalid value: cv2_radius must lie between 1 and 100").waitFor();
  assert.ok(await toolbarButton(page, "Undo").isDisabled(), "no result was added");
  assert.ok((await paintedPixels(page, "mask-layer")) > 0, "the stroke is still on the mask layer");
}, SLOW);
