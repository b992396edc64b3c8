import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { createPaintingPlugin } from "./plugin";
import type { PluginInput } from "./body";
import { memoryStorage, PNG_BLUE, PNG_RED, startFakeWebui } from "./fake-webui.fixture";

let server: Awaited<ReturnType<typeof startFakeWebui>>;
beforeAll(async () => (server = await startFakeWebui()));
afterAll(() => server.close());
beforeEach(() => server.reset());

function plugin(storage = memoryStorage()) {
  return createPaintingPlugin({ chatBaseUrl: server.chatBaseUrl, objectStoreUrl: server.objectStoreUrl, storage });
}

const picture = (text: string) => new Blob([Buffer.from(text, "base64")], { type: "image/png" });

function input(overrides: Partial<PluginInput> = {}): PluginInput {
  return {
    sampler: { id: "Euler a", name: "Euler a" },
    width: 960,
    height: 512,
    model: "",
    seed: 0,
    steps: 20,
    style: "anime",
    prompts: [
      { text: "a red fox", weight: 1, tags: ["狐狸"] },
      { text: "blurry", weight: -0.75 },
    ],
    ...overrides,
  };
}

describe("generation body", () => {
  it("is sent in its field order with seed 0 as -1 and cfgScale 7, and no other header than Content-Type", async () => {
    await plugin().createStableDiffusionImages(input(), 1);
    const [request] = server.to("/sdapi/v1/txt2img");
    expect(Object.keys(JSON.parse(request.text))).toEqual([
      "seed", "cfgScale", "model", "style", "width", "height", "sampler_name", "sampler_index",
      "prompt", "negative_prompt", "tags", "steps", "batch_size", "save_images",
    ]);
    expect(request.body).toMatchObject({
      seed: -1, cfgScale: 7, style: "anime", width: 960, height: 512, sampler_name: "Euler a", sampler_index: "Euler a",
      prompt: "a red fox", negative_prompt: "blurry", tags: ["狐狸"], steps: 20, batch_size: 1, save_images: true,
    });
    expect(request.headers["content-type"]).toBe("application/json");
    expect(request.headers["x-access-token"]).toBeUndefined();
    expect(request.headers.authorization).toBeUndefined();
  });

  it.each([
    { seed: 0, sent: -1 },
    { seed: 42, sent: 42 },
    { seed: 4294967295, sent: 4294967295 },
  ])("seed $seed is sent as $sent", async ({ seed, sent }) => {
    await plugin().createStableDiffusionImages(input({ seed }), 1);
    expect(server.to("/sdapi/v1/txt2img")[0].body).toMatchObject({ seed: sent });
  });

  it("sends empty prompts, null tags and an empty sampler when there are none", async () => {
    await plugin().createStableDiffusionImages(input({ prompts: [{ text: "", weight: 1 }], sampler: undefined }), 2);
    expect(server.to("/sdapi/v1/txt2img")[0].body).toMatchObject({
      prompt: "", negative_prompt: "", tags: null, sampler_name: "", sampler_index: "", batch_size: 2,
    });
  });

  it.each([
    { strength: 0, denoising: undefined },
    { strength: 0.35, denoising: 0.65 },
    { strength: 0.9, denoising: 1 - 0.9 },
  ])("strength $strength with an initial image sends denoising_strength $denoising", async ({ strength, denoising }) => {
    await plugin().createStableDiffusionImages(input({ initialImage: { blob: picture(PNG_RED), weight: strength } }), 1);
    const [request] = server.to("/sdapi/v1/img2img");
    expect((request.body as Record<string, unknown>).denoising_strength).toBe(denoising);
    expect((request.body as Record<string, unknown>).init_images).toEqual([PNG_RED]);
    expect(Object.keys(request.body as object).slice(-1)).toEqual(["init_images"]);
  });
});

describe("routing", () => {
  it.each([
    { model: "esrgan-v1-x2plus", weight: 1, path: "/sdapi/v1/extra-single-image" },
    { model: "esrgan-v1-x2plus", weight: 0.99, path: "/sdapi/v1/img2img" },
    { model: "stable-diffusion-x4-latent-upscaler", weight: 1, path: "/sdapi/v1/img2img" },
    { model: "base-model", weight: 1, path: "/sdapi/v1/img2img" },
    { model: "base-model", weight: undefined, path: "/sdapi/v1/txt2img" },
  ])("$model with an initial image of weight $weight goes to $path", async ({ model, weight, path }) => {
    const initialImage = weight === undefined ? undefined : { blob: picture(PNG_RED), weight };
    const result = await plugin().createStableDiffusionImages(input({ model, initialImage }), 1);
    expect(server.requests.filter((r) => r.method === "POST" && !r.path.endsWith("/options")).map((r) => r.path)).toEqual([
      `/quorvel/public/chat${path}`,
    ]);
    expect(result.images).toHaveLength(1);
  });

  it("sends the upscale body with the upscaler setting and takes the single image", async () => {
    const storage = memoryStorage({ upscaler1: "Lanczos" });
    const result = await plugin(storage).createStableDiffusionImages(
      input({ model: "esrgan-v1-x2plus", seed: 7, width: 1820, height: 1024, initialImage: { blob: picture(PNG_RED), weight: 1 } }),
      1,
    );
    const [request] = server.to("/sdapi/v1/extra-single-image");
    expect(JSON.parse(request.text)).toEqual({
      seed: 7, cfgScale: 7, upscaling_resize_w: 1820, upscaling_resize_h: 1024, upscaler_1: "Lanczos", image: PNG_RED,
    });
    expect(Buffer.from(await result.images[0].blob.arrayBuffer()).toString("base64")).toBe(PNG_BLUE);
    expect(result.images[0].blob.type).toBe("image/jpeg");
    // An upscale never switches the checkpoint.
    expect(server.to("/sdapi/v1/options").filter((r) => r.method === "POST")).toHaveLength(0);
  });
});

describe("answers", () => {
  it.each([
    { images: [PNG_RED, PNG_BLUE, PNG_BLUE], batch: 2, kept: [PNG_BLUE, PNG_BLUE] },
    { images: [PNG_RED, PNG_BLUE], batch: 2, kept: [PNG_RED, PNG_BLUE] },
    { images: [PNG_BLUE], batch: 2, kept: [PNG_BLUE] },
  ])("$images.length pictures for a batch of $batch keep $kept.length", async ({ images, batch, kept }) => {
    server.answer("POST", "/sdapi/v1/txt2img", { body: { images } });
    const result = await plugin().createStableDiffusionImages(input(), batch);
    const got = await Promise.all(result.images.map(async (i) => Buffer.from(await i.blob.arrayBuffer()).toString("base64")));
    expect(got).toEqual(kept);
    expect(new Set(result.images.map((i) => i.id)).size).toBe(kept.length);
    expect(result.images.every((i) => /^\d+$/.test(i.id))).toBe(true);
  });

  it.each([
    { answer: { images: [PNG_RED, PNG_BLUE], ids: ["a1", "a2"] }, batch: 2, ids: ["a1", "a2"] },
    { answer: { images: [PNG_RED, PNG_BLUE, PNG_BLUE], ids: ["grid", 7, 8] }, batch: 2, ids: ["7", "8"] },
    { answer: { images: [PNG_RED], ids: ["x", "y", "z"] }, batch: 1, ids: undefined },
    { answer: { images: [PNG_RED] }, batch: 1, ids: undefined },
  ])("takes the server's picture ids when they line up: $ids", async ({ answer, batch, ids }) => {
    server.answer("POST", "/sdapi/v1/txt2img", { body: answer });
    const result = await plugin().createStableDiffusionImages(input(), batch);
    if (ids) expect(result.images.map((i) => i.id)).toEqual(ids);
    else expect(result.images.every((i) => /^\d+$/.test(i.id))).toBe(true);
  });

  it.each([
    { answer: { raw: "<html>busy</html>", body: null }, message: "the image server's answer is not JSON" },
    { answer: { body: { nothing: true } }, message: "the image server's answer has no images" },
    { answer: { status: 400, body: { success: false, message: "batch_size must be at most 10" } }, message: "batch_size must be at most 10" },
    { answer: { status: 502, body: { detail: "upstream stalled" } }, message: "upstream stalled" },
  ])("fails with “$message”", async ({ answer, message }) => {
    server.answer("POST", "/sdapi/v1/txt2img", answer);
    await expect(plugin().createStableDiffusionImages(input(), 1)).rejects.toThrow(message);
  });

  it("fails without options", async () => {
    await expect(plugin().createStableDiffusionImages(undefined, 1)).rejects.toThrow("options is required");
  });
});

describe("checkpoint and saved choices", () => {
  it.each([
    { model: "other-model", switched: ["other-model"] },
    { model: "base-model", switched: [] },
    { model: "", switched: [] },
  ])("model “$model” against the loaded base-model switches $switched", async ({ model, switched }) => {
    const storage = memoryStorage();
    await plugin(storage).createStableDiffusionImages(input({ model }), 1);
    const posts = server.to("/sdapi/v1/options").filter((r) => r.method === "POST");
    expect(posts.map((r) => (r.body as { sd_model_checkpoint: string }).sd_model_checkpoint)).toEqual(switched);
    expect(storage.items.get("webui-saved-model")).toBe(model || undefined);
    expect(storage.items.get("webui-saved-sampler")).toBe("Euler a");
  });

  it("gives the saved sampler and model as the default input", () => {
    const storage = memoryStorage({ "webui-saved-sampler": "DDIM", "webui-saved-model": "m.safetensors" });
    expect(plugin(storage).getStableDiffusionDefaultInput()).toEqual({
      steps: 20, sampler: { id: "DDIM", name: "DDIM" }, model: "m.safetensors",
    });
  });

  it("sends generation to a configured host while samplers stay on the proxy", async () => {
    const other = await startFakeWebui();
    try {
      const storage = memoryStorage();
      const p = plugin(storage);
      p.setSetting("baseUrl", `${other.chatBaseUrl}/public/chat`);
      expect(storage.items.get("webui-host-url")).toBe(`${other.chatBaseUrl}/public/chat`);
      other.answer("GET", "/sdapi/v1/sd-models", { body: [{ title: "v1.ckpt [abc]", model_name: "v1" }] });
      server.answer("GET", "/sdapi/v1/samplers", { body: [{ name: "Euler" }] });
      await p.createStableDiffusionImages(input(), 1);
      expect(await p.getStableDiffusionModels()).toEqual([{ id: "v1.ckpt [abc]", label: "v1" }]);
      expect(await p.getStableDiffusionSamplers()).toEqual([{ id: "Euler", name: "Euler" }]);
      expect(other.to("/sdapi/v1/txt2img")).toHaveLength(1);
      expect(server.to("/sdapi/v1/txt2img")).toHaveLength(0);
    } finally {
      await other.close();
    }
  });
});

describe("history and delete", () => {
  it("asks for a page with the history count and keeps the server's ids", async () => {
    server.answer("POST", "/getHistoryImages", {
      body: [
        {
          id: "g1",
          images: [
            { id: "101", path: "painting/a.png", createdAt: "2026-12-01T10:00:00Z", prompt: "cat", tags: ["猫"], cfgScale: null, steps: "25", seed: "9", model: "m", width: 640, height: "512" },
            { id: "102", path: "painting/missing.png", createdAt: "2026-12-01T10:00:01Z", prompt: "cat" },
          ],
        },
      ],
    });
    server.answer("GET", "/objects/painting/a.png", { body: PNG_RED });
    server.answer("GET", "/objects/painting/missing.png", { status: 404, body: "" });
    const groups = await plugin(memoryStorage({ historyImagesCount: "5" })).getStableDiffusionExistingImages(3);
    expect(server.to("/getHistoryImages")[0].body).toEqual({ limit: 5, pageNum: 3 });
    expect(groups).toHaveLength(1);
    expect(groups[0].id).toBe("g1");
    expect(groups[0].images.map((i) => i.id)).toEqual(["101"]);
    expect(groups[0].images[0].input).toMatchObject({
      prompts: [{ text: "cat", weight: 1, tags: ["猫"] }], model: "m", width: 640, height: 512, seed: 9, steps: 25, cfgScale: 7,
    });
    expect(groups[0].images[0].createdAt).toBe(Date.parse("2026-12-01T10:00:00Z"));
  });

  it("reads a history answer that is not OK when it is a list, and fails on one that is not", async () => {
    server.answer("POST", "/getHistoryImages", { status: 500, body: [] });
    await expect(plugin().getStableDiffusionExistingImages(0)).resolves.toEqual([]);
    server.answer("POST", "/getHistoryImages", { status: 500, body: { message: "database is locked" } });
    await expect(plugin().getStableDiffusionExistingImages(0)).rejects.toThrow("database is locked");
  });

  it("sends the ids themselves as the delete body", async () => {
    await plugin().deleteStableDiffusionImages(["101", "abc"]);
    expect(server.to("/deleteImages")[0].text).toBe('["101","abc"]');
  });
});
