// Page object of the painting screen ("/generate").
import { waitForLayout } from "./shell.mjs";

export async function openGenerate(newPage, options = {}) {
  const page = await newPage({ width: 1280, height: 800, ...options, path: "/generate" });
  await waitForLayout(page);
  await page.getByTestId("generate").waitFor();
  return page;
}

export const selectedTags = (page) => page.getByTestId("selected-tags").locator("button");
export const groups = (page) => page.getByTestId("output-group");
export const tiles = (page) => page.getByTestId("tile");
export const generateButton = (page) => page.getByTestId("painting-sidebar").getByRole("button", { name: "生成", exact: true });

/** Records the painting proxy's POSTs as { path, body }. */
export function recordPaintingRequests(page) {
  const seen = [];
  page.on("request", (request) => {
    const url = new URL(request.url());
    const at = url.pathname.indexOf("/public/chat/");
    if (request.method() !== "POST" || at < 0) return;
    let body = null;
    try {
      body = JSON.parse(request.postData() ?? "null");
    } catch {
      body = request.postData();
    }
    seen.push({ path: url.pathname.slice(at + "/public/chat".length), body });
  });
  return seen;
}

/** The natural size of a tile's picture once it has loaded. */
export async function pictureSize(tile) {
  const img = tile.locator("img");
  await img.evaluate((el) => (el.complete && el.naturalWidth > 0 ? null : new Promise((r) => el.addEventListener("load", r, { once: true }))));
  return img.evaluate((el) => [el.naturalWidth, el.naturalHeight]);
}

/** Sets the size slider to the entry with this label (e.g. "16 : 9") in the settings dialog. */
export async function chooseRatio(page, label) {
  await page.getByTestId("painting-sidebar").getByRole("button", { name: "设置" }).click();
  const dialog = page.getByTestId("painting-settings");
  const slider = dialog.getByRole("slider", { name: "图片比例：" });
  for (let i = 0; i < 20; i++) {
    if ((await dialog.getByTestId("ratio-row").innerText()).includes(label)) break;
    await slider.focus();
    await page.keyboard.press("ArrowLeft");
  }
  await page.keyboard.press("Escape");
}

export const positivePrompt = (page) => page.getByTestId("positive-prompt");
export const negativePrompt = (page) => page.getByTestId("negative-prompt");

/** Shows the negative prompt's panel, opened. */
export async function openNegativePrompt(page) {
  await page.getByRole("button", { name: "显示或隐藏否定提示" }).click();
  await negativePrompt(page).getByRole("button", { name: "否定提示" }).click();
  return negativePrompt(page);
}

/** The text of a prompt panel, read from its text tab. */
export async function promptText(panel) {
  await panel.getByRole("tab", { name: "文本" }).click();
  return panel.getByRole("textbox").inputValue();
}
