import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { createPaintingPlugin } from "@/clients/painting/plugin";
import { memoryStorage, PNG_BLUE, PNG_RED, startFakeWebui } from "@/clients/painting/fake-webui.fixture";
import { createRequestLimiter } from "@/lib/painting/limiter";
import { createPaintingStore, MAX_HISTORY_PAGES, orderedGroups } from "./generation";
import { defaultInput, isValidInput } from "./input";

let server: Awaited<ReturnType<typeof startFakeWebui>>;
beforeAll(async () => (server = await startFakeWebui()));
afterAll(() => server.close());
beforeEach(() => server.reset());

function setup() {
  const plugin = createPaintingPlugin({ chatBaseUrl: server.chatBaseUrl, objectStoreUrl: server.objectStoreUrl, storage: memoryStorage() });
  const crops: [number, number][] = [];
  const notices: string[] = [];
  let id = 0;
  let time = 1_000;
  const store = createPaintingStore({
    plugin,
    readHistoryPage: async (page) => plugin.loadHistoryGroups(await plugin.readHistoryPage(page)),
    limit: async () => undefined,
    prepareInitialImage: async () => `data:image/png;base64,${PNG_RED}`,
    cropTopLeft: async (blob, width, height) => {
      crops.push([width, height]);
      return blob;
    },
    objectUrl: () => `blob:test/${++id}`,
    notify: (text) => notices.push(text),
    uuid: () => `id-${++id}`,
    now: () => (time += 10),
  });
  store.getState().start(defaultInput("first", "a lighthouse", { model: "", sampler: { id: "", name: "" } }));
  return { store, crops, notices, state: () => store.getState() };
}

const current = (s: ReturnType<typeof setup>) => s.state().inputs[s.state().currentInputID];

/** Deletes are sent without waiting; this waits until the server has seen `count` of them. */
async function deletesSeen(count: number) {
  for (let i = 0; i < 200 && server.to("/deleteImages").length < count; i++) await new Promise((r) => setTimeout(r, 10));
  return server.to("/deleteImages").map((r) => r.body);
}

describe("generation", () => {
  it("sends 910×512 as 960×512 and cuts each picture back to 910×512", async () => {
    const s = setup();
    s.state().updateCurrent({ width: 910, height: 512 });
    await s.state().generate();
    expect(server.to("/sdapi/v1/txt2img")[0].body).toMatchObject({ width: 960, height: 512, prompt: "a lighthouse" });
    expect(s.crops).toEqual([[910, 512]]);
    const [image] = Object.values(s.state().images);
    expect(s.state().inputs[image.inputID]).toMatchObject({ width: 910, height: 512 });
  });

  it("freezes the sent input, edits a copy and completes the group with the pictures", async () => {
    const s = setup();
    server.answer("POST", "/sdapi/v1/txt2img", { body: { images: [PNG_RED, PNG_BLUE] } });
    s.state().setCount(2);
    const pending = s.state().generate();
    const [group] = Object.values(s.state().groups);
    expect(group).toMatchObject({ inputID: "first", count: 2, imageIDs: [] });
    expect(s.state().currentInputID).not.toBe("first");
    expect(s.state().previousInputIDs).toEqual(["first"]);
    const ids = await pending;
    expect(s.state().groups[group.id]).toMatchObject({ imageIDs: ids });
    expect(s.state().groups[group.id].completedAt).toBeGreaterThan(group.requestedAt!);
    s.state().updateCurrent({ prompts: [{ text: "changed", weight: 1 }] });
    expect(s.state().inputs.first.prompts[0].text).toBe("a lighthouse");
  });

  it.each([
    { answer: { status: 400, body: { message: "width must be at most 2048" } }, message: "width must be at most 2048" },
    { answer: { body: { images: [] } }, message: "the image server returned no pictures" },
  ])("removes the group and reports “$message” on failure", async ({ answer, message }) => {
    const s = setup();
    server.answer("POST", "/sdapi/v1/txt2img", answer);
    expect(await s.state().generate()).toEqual([]);
    expect(s.state().groups).toEqual({});
    expect(s.notices).toEqual([message]);
  });

  it("starts an example from the edited input itself, without a copy", async () => {
    const s = setup();
    await s.state().generateFromExample("Aurora borealis");
    expect(s.state().currentInputID).toBe("first");
    expect(Object.values(s.state().groups)[0].inputID).toBe("first");
    expect(server.to("/sdapi/v1/txt2img")[0].body).toMatchObject({ prompt: "Aurora borealis", negative_prompt: "" });
  });

  it("runs a batch one request after the other, one prompt each", async () => {
    const s = setup();
    await s.state().batchGenerate(["one", "two", "three"]);
    expect(server.to("/sdapi/v1/txt2img").map((r) => (r.body as { prompt: string }).prompt)).toEqual(["one", "two", "three"]);
    expect(orderedGroups(s.state().groups).map((g) => s.state().inputs[g.inputID].prompts[0].text)).toEqual(["three", "two", "one"]);
  });
});

describe("pictures as sources", () => {
  it("varies a picture: its settings, seed 0, last strength and the picture as initial image", async () => {
    const s = setup();
    s.state().updateCurrent({ seed: 5, width: 640 });
    const [picture] = await s.state().generate();
    await s.state().variations(picture);
    const [request] = server.to("/sdapi/v1/img2img");
    expect(request.body).toMatchObject({ seed: -1, width: 640, denoising_strength: 0.65, init_images: [PNG_RED] });
    expect(s.state().variationsSourceImage).toBe(picture);
  });

  it("upscales to twice the size through the upscaler, one picture", async () => {
    const s = setup();
    s.state().updateCurrent({ width: 910, height: 512 });
    const [picture] = await s.state().generate();
    const upscaled = await s.state().upscale(picture);
    expect(server.to("/sdapi/v1/extra-single-image")[0].body).toMatchObject({ upscaling_resize_w: 1820, upscaling_resize_h: 1024 });
    expect(s.state().inputs[s.state().images[upscaled!].inputID]).toMatchObject({ model: "esrgan-v1-x2plus", width: 1820 });
    expect(s.crops.at(-1)).toEqual([1820, 1024]);
  });

  it("reuses a picture's prompts with text, adding an empty negative one", async () => {
    const s = setup();
    s.state().updateCurrent({ prompts: [{ text: "fox", weight: 1 }, { text: "", weight: 1 }] });
    const [picture] = await s.state().generate();
    s.state().updateCurrent({ prompts: [{ text: "other", weight: 1 }] });
    s.state().reusePrompt(picture);
    expect(current(s).prompts).toEqual([{ text: "fox", weight: 1 }, { text: "", weight: -0.75 }]);
  });
});

describe("model change", () => {
  it.each([
    { model: "sd-v1-5", from: [910, 512], to: [910, 512] },
    { model: "sd-v2-768", from: [910, 512], to: [1365, 768] },
    { model: "sd-v2-768", from: [1024, 512], to: [1365, 768] },
    { model: "sd-v2-768", from: [512, 512], to: [768, 768] },
    { model: "sd-v1-5", from: [700, 500], to: [683, 512] },
  ])("$model snaps $from to $to", ({ model, from, to }) => {
    const s = setup();
    s.state().updateCurrent({ width: from[0], height: from[1], model: "start" });
    s.state().setModel(model);
    expect([current(s).width, current(s).height]).toEqual(to);
  });
});

describe("delete", () => {
  it("removes pictures from their group, the group with its last picture, and sends the ids", async () => {
    const s = setup();
    server.answer("POST", "/sdapi/v1/txt2img", { body: { images: [PNG_RED, PNG_BLUE] } });
    s.state().setCount(2);
    const [a, b] = await s.state().generate();
    const groupId = Object.keys(s.state().groups)[0];
    s.state().deleteImages([a]);
    expect(s.state().groups[groupId].imageIDs).toEqual([b]);
    s.state().deleteImages([b]);
    expect(s.state().groups[groupId]).toBeUndefined();
    expect(s.state().images).toEqual({});
    expect(await deletesSeen(2)).toEqual([[a], [b]]);
  });
});

describe("history", () => {
  const page = (n: number) => ({
    body: [{ id: `g${n}`, images: [{ id: `${n}01`, path: `p/${n}.png`, createdAt: `2026-12-0${n + 1}T10:00:00Z`, prompt: `p${n}` }] }],
  });

  it("keeps the server's ids and order, so the dialog steps right and a delete sends ids the server knows", async () => {
    const s = setup();
    const twoPictures = page(0);
    twoPictures.body[0].images.push({ id: "12", path: "p/0.png", createdAt: "2026-12-01T10:00:05Z", prompt: "p0" });
    twoPictures.body[0].images.push({ id: "3", path: "p/0.png", createdAt: "2026-12-01T10:00:06Z", prompt: "p0" });
    server.answer("POST", "/getHistoryImages", twoPictures);
    server.answer("GET", "/objects/p/0.png", { body: PNG_RED });
    await s.state().loadNextHistoryPage();
    expect(s.state().groups.g0).toMatchObject({ imageIDs: ["001", "12", "3"], fromHistory: true, completedAt: Date.parse("2026-12-01T10:00:00Z") });
    expect(s.state().imageOrder).toEqual(["001", "12", "3"]);
    s.state().deleteImages(["001"]);
    expect(await deletesSeen(1)).toEqual([["001"]]);
  });

  it("pages until an empty page and never beyond the page limit", async () => {
    const s = setup();
    server.answer("POST", "/getHistoryImages", (request) => {
      const n = (request.body as { pageNum: number }).pageNum;
      return n < 3 ? page(n) : { body: [] };
    });
    for (const n of [0, 1, 2]) server.answer("GET", `/objects/p/${n}.png`, { body: PNG_RED });
    for (let i = 0; i < 6; i++) await s.state().loadNextHistoryPage();
    expect(server.to("/getHistoryImages").map((r) => (r.body as { pageNum: number }).pageNum)).toEqual([0, 1, 2, 3]);
    expect(orderedGroups(s.state().groups).map((g) => g.id)).toEqual(["g2", "g1", "g0"]);

    const t = setup();
    server.answer("POST", "/getHistoryImages", (request) => page((request.body as { pageNum: number }).pageNum % 3));
    for (let i = 0; i < MAX_HISTORY_PAGES + 3; i++) await t.state().loadNextHistoryPage();
    expect(server.to("/getHistoryImages").length - 4).toBe(MAX_HISTORY_PAGES);
  });

  it("shows no history when the answer cannot be read, and the screen works on", async () => {
    const s = setup();
    server.answer("POST", "/getHistoryImages", { raw: "oops", body: null });
    await s.state().loadNextHistoryPage();
    expect(s.state().history).toMatchObject({ done: true, loading: false });
    expect(await s.state().generate()).toHaveLength(1);
  });
});

describe("validation", () => {
  const base = defaultInput("v", "cat", { model: "", sampler: { id: "", name: "" } });
  it.each([
    { name: "a plain prompt", patch: {}, valid: true },
    { name: "width 2049", patch: { width: 2049 }, valid: false },
    { name: "height 0", patch: { height: 0 }, valid: false },
    { name: "steps 151", patch: { steps: 151 }, valid: false },
    { name: "only a negative prompt", patch: { prompts: [{ text: "x", weight: -0.75 }] }, valid: false },
    { name: "an empty positive prompt with an image", patch: { prompts: [{ text: "", weight: 1 }], init: { src: "data:,", mask: false as const, weight: 1 } }, valid: false },
  ])("$name is valid: $valid", ({ patch, valid }) => {
    expect(isValidInput({ ...base, ...patch })).toBe(valid);
  });
});

describe("request limiter", () => {
  it("starts at most one request per 500 ms, in call order", async () => {
    let time = 0;
    const started: [string, number][] = [];
    const sleeps: number[] = [];
    const limit = createRequestLimiter(500, () => time, async (ms) => void sleeps.push(ms));
    await Promise.all(["a", "b", "c"].map((name) => limit().then(() => started.push([name, time]))));
    time = 5_000;
    await limit().then(() => started.push(["d", time]));
    expect(started.map(([name]) => name)).toEqual(["a", "b", "c", "d"]);
    expect(sleeps).toEqual([500, 1000]);
    expect(started.at(-1)).toEqual(["d", 5_000]);
  });
});
