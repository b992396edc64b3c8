import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import {
  activeEntry,
  bottomNav,
  chooseTheme,
  headerThemeSwitch,
  sidebar,
  sidebarShare,
  stored,
  storedText,
  waitForLayout,
} from "../pages/shell.mjs";

async function open(newPage, route, options = {}) {
  const page = await newPage({ ...options, path: route });
  await waitForLayout(page);
  return page;
}

test("a first start writes the five store keys with their versions", async ({ newPage }) => {
  const page = await open(newPage, "/");
  const expected = {
    "app-config": 3.8,
    "access-control": 2,
    "chat-store": 3.1,
    "assistant-store": 3.1,
    "chat-update": 1,
  };
  for (const [key, version] of Object.entries(expected)) {
    const value = await stored(page, key);
    assert.ok(value, `${key} is written`);
    assert.equal(value.version, version, `${key} version`);
    assert.equal(typeof value.state, "object", `${key} holds a state`);
  }
  assert.deepEqual((await stored(page, "app-config")).state.defaultLayout, [15, 85]);
  assert.equal((await stored(page, "app-config")).state.theme, "auto");
});

test("the page declares the app build in its config meta element", async ({ newPage }) => {
  const page = await open(newPage, "/settings");
  const config = JSON.parse(await page.locator('meta[name="config"]').getAttribute("content"));
  assert.equal(config.isApp, true);
  assert.equal(config.buildMode, "export");
  assert.equal(config.version, "v1.0.0");
  assert.match(config.commitDate, /^\d+$/);
});

test("the theme switch stores the choice, with system stored as auto", async ({ newPage }) => {
  const page = await open(newPage, "/agent");
  await chooseTheme(page, "黑暗");
  assert.equal((await stored(page, "app-config")).state.theme, "dark");
  assert.equal(await storedText(page, "theme"), "dark");
  await page.waitForFunction(() => document.documentElement.classList.contains("dark"));
  assert.ok(await page.evaluate(() => document.body.classList.contains("dark")));

  await chooseTheme(page, "系统");
  assert.equal((await stored(page, "app-config")).state.theme, "auto");
  assert.equal(await storedText(page, "theme"), "system");
  assert.ok(!(await page.evaluate(() => document.body.classList.contains("dark"))), "auto puts no class on the body");
  const colours = await page.evaluate(() =>
    [...document.querySelectorAll('meta[name="theme-color"]')].map((m) => m.getAttribute("content")),
  );
  assert.deepEqual(colours.sort(), ["#151515", "#fafafa"]);

  // The choice survives a reload.
  await chooseTheme(page, "明亮");
  await page.reload();
  await waitForLayout(page);
  assert.ok(await page.evaluate(() => document.documentElement.classList.contains("light")));
});

test("600 px at mount gives the narrow layouts and 601 px the navigation frame", async ({ newPage }) => {
  const cases = [
    // route, width, sidebar shown, bottom bar shown
    ["/", 600, false, false],
    ["/", 601, true, false],
    ["/agent", 600, false, true],
    ["/agent", 601, true, false],
    ["/settings", 600, false, true],
    ["/chat", 600, true, false],
    // Signed out, "/knowledge" sends the user to the login page, so the full frame is checked on "/paint".
    ["/paint", 600, true, false],
  ];
  for (const [route, width, hasSidebar, hasBottomNav] of cases) {
    const page = await open(newPage, route, { width, height: 700 });
    assert.equal(await sidebar(page).isVisible(), hasSidebar, `${route} at ${width} px: sidebar`);
    assert.equal(await bottomNav(page).isVisible(), hasBottomNav, `${route} at ${width} px: bottom bar`);
  }
  const home = await open(newPage, "/", { width: 600, height: 700 });
  assert.ok(await home.getByTestId("chat-screen").isVisible(), "the chat screen is the narrow home page");
}, { timeout: 600_000 });

test("widening a narrow window keeps its layout but hides the bottom bar at once", async ({ newPage }) => {
  const page = await open(newPage, "/agent", { width: 500, height: 700 });
  assert.ok(await bottomNav(page).isVisible());
  await page.setViewportSize({ width: 1000, height: 700 });
  await bottomNav(page).waitFor({ state: "detached" });
  assert.equal(await sidebar(page).count(), 0, "still the narrow layout");
  await page.reload();
  await waitForLayout(page);
  assert.ok(await sidebar(page).isVisible(), "the wide layout after reloading");
});

test("the active entry follows the path, with / counting as /agent", async ({ newPage }) => {
  for (const [route, entry] of [
    ["/", "智能助理"],
    ["/agent/custom", "智能助理"],
    ["/chat", "智能对话"],
    ["/help/paint/style", "帮助"],
    ["/settings", null],
  ]) {
    const page = await open(newPage, route);
    assert.equal(await activeEntry(page), entry, route);
  }
}, { timeout: 600_000 });

test("the bottom bar highlights the entry of the current path", async ({ newPage }) => {
  const page = await open(newPage, "/share", { width: 400, height: 700 });
  const active = bottomNav(page).locator('a[aria-current="page"]');
  assert.equal((await active.innerText()).trim(), "广场");
  await bottomNav(page).getByText("设置").click();
  await page.waitForURL(/\/settings$/);
  await waitForLayout(page);
  assert.equal((await bottomNav(page).locator('a[aria-current="page"]').innerText()).trim(), "设置");
});

test("lang en shows every interface text in English", async ({ newPage }) => {
  const cjk = /[\u3400-\u9fff\uff00-\uffef\u3000-\u303f]/;
  for (const route of ["/settings", "/chat/new-chat", "/knowledge", "/auth/login", "/help"]) {
    const page = await open(newPage, route, { storage: { lang: "en" } });
    const text = await page.locator("body").innerText();
    assert.ok(!cjk.test(text), `${route} has no Chinese text, but shows: ${text.match(cjk)?.input.slice(0, 200)}`);
  }
  const page = await open(newPage, "/settings", { storage: { lang: "en" } });
  assert.ok(await page.getByRole("heading", { name: "Settings" }).isVisible());
  assert.ok(await sidebar(page).getByText("Agent", { exact: true }).isVisible());
  await headerThemeSwitch(page).click();
  assert.ok(await page.getByRole("menuitem", { name: "System" }).isVisible());
}, { timeout: 600_000 });

test("the document's lang follows the interface language on every screen", async ({ newPage }) => {
  for (const [route, storage, expected] of [
    ["/chat", { lang: "en" }, "en"],
    ["/settings", { lang: "en" }, "en"],
    ["/chat", { lang: "cn" }, "zh-Hans"],
  ]) {
    const page = await open(newPage, route, { storage });
    await page.waitForFunction((lang) => document.documentElement.lang === lang, expected, { timeout: 10_000 });
  }
}, { timeout: 240_000 });

test("without a stored language an English browser gets English and a Chinese one Chinese", async ({ newPage }) => {
  const english = await open(newPage, "/settings", { locale: "en-US" });
  assert.ok(await english.getByRole("heading", { name: "Settings" }).isVisible());
  const chinese = await open(newPage, "/settings", { locale: "zh-CN" });
  assert.ok(await chinese.getByRole("heading", { name: "设置" }).isVisible());
}, { timeout: 600_000 });

test("the panel layout is stored after a drag and restored on the next load", async ({ newPage }) => {
  const page = await open(newPage, "/agent", { width: 1200, height: 800 });
  assert.ok(Math.abs((await sidebarShare(page)) - 15) < 1, "starts at 15 percent");
  const handle = await page.getByTestId("nav-frame-handle").boundingBox();
  const y = handle.y + handle.height / 2;
  await page.mouse.move(handle.x + handle.width / 2, y);
  await page.mouse.down();
  await page.mouse.move(1200 * 0.19, y, { steps: 8 });
  await page.mouse.up();
  await page.waitForFunction(() => JSON.parse(localStorage.getItem("app-config")).state.defaultLayout[0] > 17);
  const [sidebarPart, contentPart] = (await stored(page, "app-config")).state.defaultLayout;
  assert.ok(Math.abs(sidebarPart + contentPart - 100) < 0.01);

  await page.reload();
  await waitForLayout(page);
  assert.ok(Math.abs((await sidebarShare(page)) - sidebarPart) < 1, "the stored width comes back");
}, { timeout: 120_000 });

test("a stored collapsed sidebar shows icons only", async ({ newPage }) => {
  const seeded = JSON.stringify({ state: { defaultLayout: [3, 97] }, version: 3.8 });
  const page = await open(newPage, "/chat", { storage: { "app-config": seeded } });
  assert.equal(await sidebar(page).getAttribute("data-collapsed"), "true");
  assert.equal(await sidebar(page).getByText("智能对话").count(), 0, "no titles when collapsed");
  assert.ok(await sidebar(page).getByRole("link", { name: "智能对话" }).isVisible());
});

test("corrupt stored values and an unknown language never break a page", async ({ newPage }) => {
  const page = await open(newPage, "/agent", {
    storage: { "app-config": "{not json", "access-control": "[]", lang: "xx", theme: "purple" },
  });
  assert.ok(await sidebar(page).isVisible());
  assert.equal(await activeEntry(page), "智能助理");
});

test("every route exports a page that mounts", async ({ newPage, baseUrl }) => {
  const routes = [
    "/", "/chat", "/chat/new-chat", "/settings", "/agent", "/agent/custom", "/agent/chosen", "/agent/tech",
    "/agent/detail/VgoCie2r", "/admin/agent", "/knowledge", "/auth/login", "/auth/register", "/generate", "/paint",
    "/share", "/share/save", "/share/chat", "/share/c", "/help", "/help/agent", "/help/chat", "/help/knowledge",
    "/help/paint", "/help/paint/style", "/help/share", "/demo/asr", "/demo/tts", "/demo/tts/basic",
  ];
  const page = await newPage();
  const hydrationErrors = [];
  page.on("console", (message) => {
    if (message.type() === "error" && /hydrat/i.test(message.text())) hydrationErrors.push(message.text());
  });
  const indexHtml = await (await page.goto(baseUrl + "/")).text();
  for (const route of routes) {
    const response = await page.goto(baseUrl + route);
    assert.equal(response.status(), 200, route);
    const html = await response.text();
    assert.ok(html.includes('name="config"'), `${route} is an exported page`);
    if (route !== "/") assert.notEqual(html, indexHtml, `${route} has its own page, not the fallback`);
    await waitForLayout(page);
  }
  assert.deepEqual(hydrationErrors, [], "the exported markup matches the first render");
}, { timeout: 600_000 });

test("a full local storage is reported once in a toast and the choice still applies", async ({ newPage }) => {
  const page = await open(newPage, "/agent");
  // Fill the origin's storage until the browser refuses more.
  await page.evaluate(() => {
    let n = 0;
    for (let size = 256 * 1024; size >= 1; size = Math.floor(size / 2)) {
      const chunk = "x".repeat(size);
      for (;;) {
        try {
          localStorage.setItem(`filler-${n++}`, chunk);
        } catch {
          break;
        }
      }
    }
  });
  await chooseTheme(page, "黑暗");
  await page.getByText("本地存储已满或不可用").waitFor();
  await page.waitForFunction(() => document.documentElement.classList.contains("dark"));
  assert.equal(await page.getByText("本地存储已满或不可用").count(), 1, "reported once");
});
