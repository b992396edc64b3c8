// Page object of the shell: the navigation frame, the header, the bottom bar and
// local storage, with locators by test id, role and text.

/** Waits until the route's layout has replaced the loading view. */
export async function waitForLayout(page) {
  await page.waitForFunction(() => {
    const loading = document.querySelector('[data-testid="loading-view"]');
    return !loading && document.body.children.length > 0;
  });
}

export async function openRoute(newPage, route, options = {}) {
  const page = await newPage(options);
  await page.goto(options.baseUrl ? options.baseUrl + route : route);
  await waitForLayout(page);
  return page;
}

export function sidebar(page) {
  return page.getByTestId("navigation");
}

export function bottomNav(page) {
  return page.getByTestId("bottom-nav");
}

/** The text of the highlighted sidebar entry, or null. */
export async function activeEntry(page) {
  const active = sidebar(page).locator('a[aria-current="page"]');
  return (await active.count()) === 0 ? null : (await active.innerText()).trim();
}

/** The parsed JSON value of a local-storage key, or null when absent. */
export async function stored(page, key) {
  const text = await page.evaluate((k) => localStorage.getItem(k), key);
  return text === null ? null : JSON.parse(text);
}

export async function storedText(page, key) {
  return page.evaluate((k) => localStorage.getItem(k), key);
}

/** The header's theme switch (a settings page may show another one). */
export function headerThemeSwitch(page) {
  return page.getByTestId("header").getByTestId("theme-switch");
}

export async function chooseTheme(page, label) {
  await headerThemeSwitch(page).click();
  await page.getByRole("menuitem", { name: label }).click();
}

/** The sidebar's width as a share of the window, in percent. */
export async function sidebarShare(page) {
  const box = await page.locator('[data-panel][id="sidebar"]').boundingBox();
  const width = page.viewportSize().width;
  return (box.width / width) * 100;
}
