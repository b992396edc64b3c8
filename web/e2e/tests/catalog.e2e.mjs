import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import {
  agentNamed,
  agentsOf,
  card,
  cardNames,
  cards,
  chatState,
  customModelSettings,
  openCatalog,
  searchBox,
  searchFor,
  SNAPSHOT,
  tabBar,
} from "../pages/catalog.mjs";
import { makeUser, signedInStorage } from "../pages/settings.mjs";
import { waitForLayout } from "../pages/shell.mjs";

const names = (agents) => agents.map((agent) => agent.name);
// Each of these loads one or two pages of the export, which can take a while on a busy machine.
const SLOW = { timeout: 90_000 };

test('"/" on a wide window lists the 15 featured agents with "精选" selected', async ({ newPage }) => {
  const page = await openCatalog(newPage, "/");
  assert.deepEqual(await cardNames(page), names(agentsOf("chosen")));
  assert.equal(names(agentsOf("chosen")).length, 15);
  const selected = tabBar(page).getByRole("tab", { selected: true });
  assert.equal(await selected.innerText(), "精选");
  assert.deepEqual(await tabBar(page).getByRole("tab").allInnerTexts(), ["精选", "趣味", "角色", "创作", "生活", "情感", "学习", "技术"]);

  // The pictures come from the object store, where the local services seeded them.
  const first = cards(page).first().locator("img");
  assert.match(await first.getAttribute("src"), /^http:\/\/127\.0\.0\.1:8171\/avatars\/\w{8}\.png$/);
  await page.waitForFunction(() => [...document.querySelectorAll('[data-testid="agent-card"] img')].every((img) => img.complete));
  const broken = await page.evaluate(() =>
    [...document.querySelectorAll('[data-testid="agent-card"] img')].filter((img) => img.naturalWidth === 0).map((img) => img.src),
  );
  assert.deepEqual(broken, []);
}, SLOW);

test("the home page fetches no other screen's code or payload until a link is used", async ({ newPage, baseUrl }) => {
  const page = await openCatalog(newPage, "/");
  const fetched = [];
  page.on("request", (request) => {
    const url = new URL(request.url());
    if (url.origin === new URL(baseUrl).origin) fetched.push(url.pathname);
  });
  await page.reload();
  await page.getByTestId("agent-list").waitFor();
  // Links fetch ahead once they have been on screen a moment; give them the time to.
  await page.waitForTimeout(2_000);
  const ahead = fetched.filter((path) => path.includes("__next.") || (path !== "/" && !path.includes(".")));
  assert.deepEqual(ahead, []);

  // Following a link still works: the route's payload comes on the click.
  await cards(page).first().getByTestId("agent-name").click();
  await page.waitForURL((url) => url.pathname.startsWith("/agent/detail/"));
  assert.ok(fetched.some((path) => path.startsWith("/agent/detail/")));
}, SLOW);

// A bold Chinese text on the first screen makes the webview open the bold CJK face: about
// 4 MiB more at start. The names and the selected tab are emphasised from the regular face.
test("the first screen shows no bold text, in the light and the dark theme", async ({ newPage }) => {
  for (const theme of ["light", "dark"]) {
    const page = await openCatalog(newPage, "/");
    await page.evaluate((name) => document.documentElement.classList.add(name), theme);
    const bold = await page.evaluate(() =>
      [...document.querySelectorAll("body *")]
        .filter((element) => {
          const box = element.getBoundingClientRect();
          const text = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim());
          return text && box.width > 0 && box.bottom > 0 && box.top < innerHeight && Number(getComputedStyle(element).fontWeight) >= 600;
        })
        .map((element) => element.textContent.trim().slice(0, 20)),
    );
    assert.deepEqual(bold, [], `${theme}: bold text on the first screen`);
    const name = cards(page).first().getByTestId("agent-name");
    const stroke = await name.evaluate((element) => getComputedStyle(element).webkitTextStrokeWidth);
    assert.ok(parseFloat(stroke) > 0, `${theme}: the card's name keeps its emphasis (stroke ${stroke})`);
  }
}, SLOW);

test("searching finds agents of other categories and hides the tabs until the query is cleared", async ({ newPage }) => {
  const page = await openCatalog(newPage, "/");
  await searchFor(page, "linux", "充当 Linux 终端");
  assert.equal(agentNamed("充当 Linux 终端").category, "work");
  assert.equal(await tabBar(page).count(), 0, "no tab bar while results are shown");

  await searchFor(page, "心理咨询师", "心理医生");
  await searchBox(page).fill("zzqqxx");
  await page.waitForTimeout(600);
  assert.deepEqual(await cardNames(page), names(agentsOf("chosen")), "a query without matches shows the category");
  await tabBar(page).waitFor();

  await searchFor(page, "sql", "充当 SQL 终端");
  await searchBox(page).fill("");
  await tabBar(page).waitFor();
  assert.equal((await cardNames(page)).length, 15);
}, SLOW);

test("a tab opens its category's page, with its agents in snapshot order", async ({ newPage }) => {
  const page = await openCatalog(newPage, "/agent");
  await tabBar(page).getByRole("tab", { name: "趣味" }).click();
  await page.waitForURL((url) => url.pathname === "/agent/fun");
  await page.getByTestId("agent-name").getByText("充当讲故事的人", { exact: true }).waitFor();
  assert.deepEqual(await cardNames(page), names(agentsOf("fun")));
  assert.equal(await tabBar(page).getByRole("tab", { selected: true }).innerText(), "趣味");

  const direct = await openCatalog(newPage, "/agent/tech");
  assert.deepEqual(await cardNames(direct), names(agentsOf("tech")));
  assert.equal(await direct.title(), "技术助理 - 帮你解答技术类问题");
}, SLOW);

test("a card's name leads to the agent's detail page with its sections", async ({ newPage }) => {
  const page = await openCatalog(newPage, "/agent/study");
  const dictionary = agentNamed("充当英英词典(附中文解释)");
  await card(page, dictionary.name).getByTestId("agent-name").click();
  await page.waitForURL((url) => url.pathname === `/agent/detail/${dictionary.id}`);
  const detail = page.getByTestId("agent-detail");
  await detail.waitFor();
  // The title comes with the route's metadata, which can land a moment after the content.
  await page.waitForFunction((title) => document.title === title, "充当英英词典(附中文解释) - 学习助理");

  const crumbs = detail.getByRole("navigation", { name: "当前位置" });
  assert.deepEqual((await crumbs.innerText()).split("\n").map((s) => s.trim()).filter(Boolean), ["智能助理", "学习助理", dictionary.name]);
  assert.equal(await crumbs.getByRole("link", { name: "学习助理" }).getAttribute("href"), "/agent/study");

  // Six prompts, alternating user and assistant, each read-only under its role.
  const prompts = detail.getByTestId("agent-prompts").getByRole("textbox");
  assert.equal(await prompts.count(), 6);
  assert.deepEqual(
    await detail.getByTestId("agent-prompts").locator("li > span").allInnerTexts(),
    ["用户", "助理", "用户", "助理", "用户", "助理"],
  );
  assert.equal(await prompts.nth(2).inputValue(), "serendipity");
  assert.equal(await prompts.first().isEditable(), false);
  assert.equal(await detail.getByTestId("agent-examples").getByText("无", { exact: true }).count(), 1);
  assert.equal(await detail.getByTestId("agent-knowledge").getByText("无", { exact: true }).count(), 1);
}, SLOW);

test("a detail page lists the agent's examples", async ({ newPage }) => {
  const writer = agentNamed("简历写手");
  const page = await newPage({ path: `/agent/detail/${writer.id}` });
  await waitForLayout(page);
  const examples = page.getByTestId("agent-examples").getByRole("listitem");
  assert.deepEqual(await examples.allInnerTexts(), writer.examples);
}, SLOW);

for (const from of ["card", "detail page"]) {
  test(`starting a chat from a ${from} opens it with the agent's name and the global model settings`, async ({ newPage, urls }) => {
    const user = await makeUser(urls, "catalog");
    const { modelConfig, storage } = customModelSettings();
    const agent = agentNamed("充当 Linux 终端");
    assert.notDeepEqual(agent.modelConfig, modelConfig);
    const options = { storage: { ...storage, ...signedInStorage(user) } };
    const page =
      from === "card"
        ? await openCatalog(newPage, "/agent/work", options)
        : await newPage({ ...options, path: `/agent/detail/${agent.id}` });
    await waitForLayout(page);
    const scope = from === "card" ? card(page, agent.name) : page.getByTestId("agent-detail");
    await scope.getByRole("button", { name: "对话" }).click();

    await page.waitForURL((url) => url.pathname === "/chat");
    const { sessions, current, modelConfig: global } = await chatState(page);
    assert.equal(current, 0);
    assert.equal(sessions[0].topic, agent.name);
    assert.deepEqual(global, modelConfig);
    assert.deepEqual(sessions[0].mask.modelConfig, modelConfig);
    assert.equal(sessions[0].mask.id, agent.id);
    assert.deepEqual(sessions[0].mask.context, agent.context);

    // The service keeps the session for the signed-in user.
    let saved;
    for (let i = 0; i < 50 && !saved; i++) {
      const answer = await (await fetch(`${urls.chat}/api/chat/data/getChatSessions`, { headers: { "X-Access-Token": user.token } })).json();
      saved = answer.result?.find((session) => session.id === sessions[0].id);
      if (!saved) await page.waitForTimeout(100);
    }
    assert.ok(saved, "the new session reached the service");
    assert.equal(saved.topic, agent.name);
  }, SLOW);
}

const LABELS = { chosen: "精选", fun: "趣味", work: "角色", draft: "创作", life: "生活", emotion: "情感", study: "学习", tech: "技术" };

const unescapeHtml = (text) =>
  text.replace(/&(amp|quot|#x27|lt|gt);/g, (_, name) => ({ amp: "&", quot: '"', "#x27": "'", lt: "<", gt: ">" })[name]);

/** The title and "description" meta entry of an exported page, and whether its route payload exists. */
async function exported(baseUrl, route) {
  const html = await (await fetch(baseUrl + route)).text();
  const title = html.match(/<title>([^<]*)<\/title>/)?.[1];
  const description = html.match(/<meta name="description" content="([^"]*)"/)?.[1];
  const payload = await fetch(`${baseUrl}${route}.txt`);
  return { title: title && unescapeHtml(title), description: description && unescapeHtml(description), payload: payload.status };
}

test("every catalog page is exported with its title, description and route payload", async ({ baseUrl }) => {
  assert.deepEqual(await exported(baseUrl, "/agent"), {
    title: "智能助理 - 帮你解答各类问题",
    description:
      "助理包括：学习，生活，娱乐，创作，情感，技术等方面，Quorvel都是您最贴心的生活与工作伙伴,支持自定义智能助理，就问问你的小助理",
    payload: 200,
  });
  for (const [value, label] of Object.entries(LABELS)) {
    const firstTen = names(agentsOf(value)).slice(0, 10).join("，");
    assert.deepEqual(await exported(baseUrl, `/agent/${value}`), {
      title: `${label}助理 - 帮你解答${label}类问题`,
      description: `${label}助理有如：${firstTen}，${label}助理都是您最贴心的生活与工作伙伴,支持自定义智能助理，就问问你的小助理 - Quorvel`,
      payload: 200,
    });
  }
  for (const agent of SNAPSHOT) {
    const label = LABELS[agent.category];
    assert.deepEqual(
      await exported(baseUrl, `/agent/detail/${agent.id}`),
      {
        title: `${agent.name} - ${label}助理`,
        description: `(${agent.context[0].content.slice(0, 100)}...) - ${label}助理 - Quorvel`,
        payload: 200,
      },
      agent.id,
    );
  }
}, SLOW);
