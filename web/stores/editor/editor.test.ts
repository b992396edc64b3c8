import Locale from "@/locales";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { initialEditorState, initialSettings, type EditorState, type Line } from "./defaults";
import {
  brushSizeScale,
  decreasedBrushSize,
  extenderPreset,
  increasedBrushSize,
  isRedoDisabled,
  isUndoDisabled,
  redone,
  switchedExtension,
  undone,
} from "./history";
import { inpaintBody } from "./body";
import { createEditorStore } from "./store";
import { picture, startFakeService, testDeps, type FakeService } from "./editor.fixture";

const line = (x: number): Line => ({ size: 40, pts: [{ x, y: x }] });
const render = (tag: string) => ({ width: 1, height: 1, image: tag as unknown as CanvasImageSource, blob: new Blob([tag]) });

describe("undo and redo", () => {
  const withResult: EditorState = { ...initialEditorState(), renders: [render("r1")], lineGroups: [[line(1)]] };
  const withStrokes: EditorState = { ...withResult, curLineGroup: [line(2), line(3), line(4)] };

  it.each([
    { name: "manual: three fresh strokes go one by one before the result", manual: true, undos: 4, renders: [1, 1, 1, 0], strokes: [2, 1, 0, 0] },
    { name: "auto: the result goes at once, fresh strokes with it", manual: false, undos: 1, renders: [0], strokes: [0] },
  ])("$name", ({ manual, undos, renders, strokes }) => {
    let s = withStrokes;
    for (let i = 0; i < undos; i++) {
      s = { ...s, ...undone(s, manual) };
      expect([s.renders.length, s.curLineGroup.length]).toEqual([renders[i], strokes[i]]);
    }
    // Redo brings back the result first, then (manual) the strokes one by one.
    s = { ...s, ...redone(s, manual) };
    expect(s.renders.length).toBe(1);
  });

  it("redo in manual mode restores strokes in the order they were undone", () => {
    let s: EditorState = { ...initialEditorState(), curLineGroup: [line(1), line(2)] };
    s = { ...s, ...undone(s, true) };
    s = { ...s, ...undone(s, true) };
    expect(s.redoCurLines.map((l) => l.pts[0].x)).toEqual([2, 1]);
    s = { ...s, ...redone(s, true) };
    expect(s.curLineGroup.map((l) => l.pts[0].x)).toEqual([1]);
    s = { ...s, ...redone(s, true) };
    expect(s.curLineGroup.map((l) => l.pts[0].x)).toEqual([1, 2]);
  });

  it("undo after a plugin result removes the plugin's picture and its empty line group", () => {
    let s: EditorState = { ...withResult, renders: [render("r1"), render("plugin")], lineGroups: [[line(1)], []] };
    s = { ...s, ...undone(s, false) };
    expect(s.renders.map((r) => r.image)).toEqual(["r1"]);
    expect(s.redoLineGroups).toEqual([[]]);
  });

  it.each([
    { state: initialEditorState(), manual: false, undo: true, redo: true },
    { state: { ...initialEditorState(), curLineGroup: [line(1)] }, manual: true, undo: false, redo: true },
    { state: { ...initialEditorState(), curLineGroup: [line(1)] }, manual: false, undo: true, redo: true },
    { state: { ...initialEditorState(), redoCurLines: [line(1)] }, manual: true, undo: true, redo: false },
    { state: withResult, manual: false, undo: false, redo: true },
    { state: { ...initialEditorState(), redoRenders: [render("x")] }, manual: false, undo: true, redo: false },
  ])("disabled flags: manual $manual → undo $undo, redo $redo", ({ state, manual, undo, redo }) => {
    expect(isUndoDisabled(state, manual)).toBe(undo);
    expect(isRedoDisabled(state, manual)).toBe(redo);
  });
});

describe("brush, extend presets and extensions", () => {
  it("decreases 40 → 30, 20, 10, 7, 4, 3, 3 and increases 195 → 200", () => {
    const seen: number[] = [];
    let size = 40;
    for (let i = 0; i < 7; i++) seen.push((size = decreasedBrushSize(size)));
    expect(seen).toEqual([30, 20, 10, 7, 4, 3, 3]);
    expect(increasedBrushSize(195)).toBe(200);
  });

  it.each([
    { w: 1024, h: 768, scale: 1.5 },
    { w: 400, h: 300, scale: 1 },
    { w: 2048, h: 4096, scale: 4 },
  ])("a $w×$h picture scales the brush by $scale", ({ w, h, scale }) => {
    expect(brushSizeScale(w, h)).toBe(scale);
  });

  it.each([
    { dir: "xy" as const, rect: { x: -250, y: -150, width: 1500, height: 900 } },
    { dir: "x" as const, rect: { x: -250, y: 0, width: 1500, height: 600 } },
    { dir: "y" as const, rect: { x: 0, y: -150, width: 1000, height: 900 } },
  ])("the 1.5 preset on 1000×600 in $dir", ({ dir, rect }) => {
    expect(extenderPreset(dir, 1.5, 1000, 600)).toEqual(rect);
  });

  it.each([
    { ext: "powerpaint" as const, on: true, off: ["enableBrushNet", "enableControlnet", "enableLCMLora"] },
    { ext: "brushnet" as const, on: true, off: ["enablePowerPaintV2", "enableControlnet", "enableLCMLora"] },
    { ext: "controlnet" as const, on: true, off: ["enablePowerPaintV2", "enableBrushNet"] },
    { ext: "lcm" as const, on: true, off: ["enablePowerPaintV2", "enableBrushNet"] },
    { ext: "controlnet" as const, on: false, off: [] },
  ])("$ext on=$on switches off $off", ({ ext, on, off }) => {
    const change = switchedExtension(ext, on);
    expect(Object.entries(change).filter(([, v]) => v === false).map(([k]) => k).sort()).toEqual(
      on ? [...off].sort() : Object.keys(change),
    );
  });

  it("sends the fixed seed or -1, and 'outpainting' whenever the extender is shown", () => {
    const rect = { x: 0, y: 0, width: 1, height: 1 };
    const s = initialSettings();
    expect(inpaintBody({ ...s, seedFixed: true }, rect, rect, "", "", null).sd_seed).toBe(42);
    expect(inpaintBody(s, rect, rect, "", "", null).sd_seed).toBe(-1);
    const body = inpaintBody({ ...s, showExtender: true, powerpaintTask: "object-remove" }, rect, rect, "", "", null);
    expect(body.powerpaint_task).toBe("outpainting");
    expect(Object.keys(body).slice(0, 3)).toEqual(["image", "mask", "ldm_steps"]);
  });
});

describe("runs against a service", () => {
  let service: FakeService;
  beforeAll(async () => (service = await startFakeService()));
  afterAll(() => service.close());
  beforeEach(() => {
    service.received.length = 0;
    service.answers.length = 0;
  });

  async function opened(manual = false) {
    const store = createEditorStore(testDeps(service.base));
    store.getState().updateSettings({ enableAutoExtractPrompt: false, enableManualInpainting: manual });
    await store.getState().setFile(picture(64, 48));
    return store;
  }

  async function stroke(store: Awaited<ReturnType<typeof opened>>, x: number) {
    store.getState().handleCanvasMouseDown({ x, y: x });
    store.getState().handleCanvasMouseMove({ x: x + 1, y: x });
    await store.getState().runInpainting();
  }

  it("a previous-mask run after two results sends the first result and ends with three", async () => {
    const store = await opened();
    service.answers.push({ picture: "64x48#one" }, { picture: "64x48#two" }, { picture: "64x48#three" });
    await stroke(store, 5);
    await stroke(store, 9);
    await store.getState().runInpainting();
    const images = service.received.filter((r) => r.path === "/inpaint").map((r) => r.body.image);
    expect(images).toEqual(["data:text/plain,64x48#opened", "data:text/plain,64x48#one", "data:text/plain,64x48#one"]);
    const s = store.getState().editorState;
    expect(s.renders.length).toBe(3);
    expect(s.lineGroups[2]).toEqual(s.lineGroups[1]);
    expect(s.temporaryMasks).toEqual([]);
  });

  it("inpainting empties the redo stacks, a plugin run leaves them", async () => {
    const store = await opened();
    await stroke(store, 5);
    await stroke(store, 9);
    store.getState().undo();
    expect(store.getState().editorState.redoRenders.length).toBe(1);
    await store.getState().runRenderablePlugin(false, "RemoveBG", { upscale: 1 });
    expect(store.getState().editorState.redoRenders.length).toBe(1);
    expect(store.getState().imageWidth).toBe(128);
    expect(store.getState().notification?.description).toBe("Run RemoveBG successfully in 0s");
    await stroke(store, 12);
    expect(store.getState().editorState.redoRenders).toEqual([]);
    expect(store.getState().editorState.renders.length).toBe(3);
  });

  it("a failed run keeps the strokes, empties the redo stacks and says what went wrong", async () => {
    const store = await opened(true);
    store.getState().handleCanvasMouseDown({ x: 1, y: 1 });
    store.getState().handleCanvasMouseDown({ x: 2, y: 2 });
    store.getState().undo();
    expect(store.getState().editorState.redoCurLines.length).toBe(1);
    service.answers.push({ status: 400, errors: "the mask is 32×32 but the picture is 64×48" });
    await store.getState().runInpainting();
    const s = store.getState();
    expect(s.notification).toMatchObject({
      description: "Something went wrong: the mask is 32×32 but the picture is 64×48",
      variant: "destructive",
    });
    expect(s.editorState.curLineGroup.length).toBe(1);
    expect(s.editorState.redoCurLines).toEqual([]);
    expect(s.isInpainting).toBe(false);
  });

  it("the seed the service used becomes the seed setting; nothing drawn asks for a mask", async () => {
    const store = await opened();
    await store.getState().runInpainting();
    expect(store.getState().notification?.description).toBe("Please draw mask on picture");
    expect(service.received).toEqual([]);
    service.answers.push({ picture: "64x48#one", seed: "1234" });
    await stroke(store, 3);
    expect(store.getState().settings.seed).toBe(1234);
  });

  it("an outpainting model with the extender equal to the picture does not run", async () => {
    const store = await opened();
    store.getState().updateSettings({ showExtender: true, model: { ...initialSettings().model, support_outpainting: true } });
    store.getState().handleCanvasMouseDown({ x: 1, y: 1 });
    await store.getState().runInpainting();
    expect(service.received).toEqual([]);
  });

  it("a stroke in auto mode on 1024×768 is 60 pixels wide, and opening resets the brush", async () => {
    const store = createEditorStore(testDeps(service.base));
    store.getState().updateSettings({ enableAutoExtractPrompt: false });
    store.getState().setBaseBrushSize(100);
    await store.getState().setFile(picture(1024, 768));
    store.getState().handleCanvasMouseDown({ x: 0, y: 0 });
    expect(store.getState().editorState.curLineGroup).toEqual([{ size: 60, pts: [{ x: 0, y: 0 }] }]);
  });

  it("saving with auto-saving posts the last result and uploads it under the opened name", async () => {
    const uploads: File[] = [];
    const store = createEditorStore({ ...testDeps(service.base, uploads) });
    store.getState().updateSettings({ enableAutoExtractPrompt: false });
    await store.getState().setFile(picture(64, 48));
    store.setState({ serverConfig: { ...store.getState().serverConfig, enableAutoSaving: true } });
    await store.getState().saveResult();
    expect(service.received.map((r) => r.path)).toEqual([]); // no result yet: nothing happens
    await stroke(store, 3);
    await store.getState().saveResult();
    expect(store.getState().notification?.description).toBe("Save image success");
    expect(uploads.map((f) => [f.name, f.type])).toEqual([["photo.png", "image/png"]]);
    expect(await uploads[0].text()).toBe("64x48#result");
  });

  it.each([
    { name: "refused", upload: async () => undefined },
    { name: "cut off", upload: async () => Promise.reject(new TypeError("Failed to fetch")) },
  ])("a save whose upload is $name says so, and still counts as saved", async ({ upload }) => {
    const store = createEditorStore({ ...testDeps(service.base), upload });
    store.getState().updateSettings({ enableAutoExtractPrompt: false });
    await store.getState().setFile(picture(64, 48));
    store.setState({ serverConfig: { ...store.getState().serverConfig, enableAutoSaving: true } });
    await stroke(store, 3);
    await store.getState().saveResult();
    expect(store.getState().notification).toMatchObject({ description: Locale.Inpaint.Editor.SavedNotUploaded, variant: "destructive" });
  });
});
