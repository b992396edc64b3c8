import { afterEach, describe, expect, it, vi } from "vitest";
import cn from "./cn";
import en from "./en";
import { getISOLang, getLang, localeFor, mergeLocale } from "./index";

// The agreed key set, group by group: both tables must have exactly these leaves.
const KEYS_BY_GROUP: [string, string][] = [
  ["Error", "Unauthorized"],
  ["Auth", "Title, Tips, SubTips, Input, Register, Login, UserName, Password, Confirm, Later, Logout"],
  ["Sync", "SessionsNotLoaded, MessagesNotSaved"],
  ["ChatItem", "ChatItemCount"],
  ["Chat", "SubTitle, PushTalk, Rename, Typing, Input, Send, IsContext"],
  ["Chat.EditMessage", "Title"],
  ["Chat.EditMessage.Topic", "Title, SubTitle"],
  ["Chat.Actions", "ChatList, CompressedHistory, Export, Copy, Stop, Retry, Pin, PinToastContent, PinToastAction, Delete, Edit"],
  ["Chat.Commands", "new, newm, next, prev, clear, del"],
  ["Chat.InputActions", "Stop, ToBottom, Prompt, Masks, Clear, Settings, UploadImage, Speech, TTS"],
  ["Chat.InputActions.Theme", "auto, light, dark"],
  ["Chat.Config", "Reset, SaveAs"],
  ["Export", "Title, Copy, Download, ShareGPT, ShareMobile, MessageFromYou, MessageFromChatGPT"],
  ["Export.Format", "Title, SubTitle"],
  ["Export.IncludeContext", "Title, SubTitle"],
  ["Export.Steps", "Select, Preview"],
  ["Export.Image", "Toast, Modal"],
  ["Select", "Search, All, Latest, Clear"],
  ["Memory", "Title, EmptyContent, Send, Copy, Reset, ResetConfirm"],
  ["Home", "NewChat, DeleteChat, DeleteToast, Revert"],
  ["Settings", "Title, SubTitle, Avatar, SendKey, Theme, TightBorder, Model"],
  ["Settings.Danger.Reset", "Title, SubTitle, Action, Confirm"],
  ["Settings.Danger.Clear", "Title, SubTitle, Action, Confirm"],
  ["Settings.Lang", "Name, All"],
  ["Settings.User", "Title"],
  ["Settings.FontSize", "Title, SubTitle"],
  ["Settings.InjectSystemPrompts", "Title, SubTitle"],
  ["Settings.InputTemplate", "Title, SubTitle"],
  ["Settings.Update", "Version, IsLatest, CheckUpdate, IsChecking, FoundUpdate, GoToUpdate"],
  ["Settings.SendPreviewBubble", "Title, SubTitle"],
  ["Settings.AutoGenerateTitle", "Title, SubTitle"],
  ["Settings.ShowSave", "Title, SubTitle"],
  ["Settings.Agents", "Title, SubTitle"],
  ["Settings.Knowledge", "Title, SubTitle"],
  ["Settings.Sync", "CloudState, NotSyncYet, Success, Fail, LocalState, Overview, ImportFailed"],
  ["Settings.Sync.Config.Modal", "Title, Check"],
  ["Settings.Sync.Config.SyncType", "Title, SubTitle"],
  ["Settings.Sync.Config.Proxy", "Title, SubTitle"],
  ["Settings.Sync.Config.ProxyUrl", "Title, SubTitle"],
  ["Settings.Sync.Config.WebDav", "Endpoint, UserName, Password"],
  ["Settings.Sync.Config.UpStash", "Endpoint, UserName, Password"],
  ["Settings.Mask.Splash", "Title, SubTitle"],
  ["Settings.Mask.Builtin", "Title, SubTitle"],
  ["Settings.Prompt.Disable", "Title, SubTitle"],
  ["Settings.Prompt", "List, ListCount, Edit"],
  ["Settings.Prompt.Modal", "Title, Add, Search"],
  ["Settings.Prompt.EditModal", "Title"],
  ["Settings.HistoryCount", "Title, SubTitle"],
  ["Settings.CompressThreshold", "Title, SubTitle"],
  ["Settings.Usage", "Title, SubTitle, IsChecking, Check, NoAccess"],
  ["Settings.Access.AccessCode", "Title, SubTitle, Placeholder"],
  ["Settings.Access.CustomEndpoint", "Title, SubTitle"],
  ["Settings.Access.Provider", "Title, SubTitle"],
  ["Settings.Access.OpenAI.ApiKey", "Title, SubTitle, Placeholder"],
  ["Settings.Access.OpenAI.Endpoint", "Title, SubTitle"],
  ["Settings.Access.Azure.ApiKey", "Title, SubTitle, Placeholder"],
  ["Settings.Access.Azure.Endpoint", "Title, SubTitle"],
  ["Settings.Access.Azure.ApiVerion", "Title, SubTitle"],
  ["Settings.Access.Anthropic.ApiKey", "Title, SubTitle, Placeholder"],
  ["Settings.Access.Anthropic.Endpoint", "Title, SubTitle"],
  ["Settings.Access.Anthropic.ApiVerion", "Title, SubTitle"],
  ["Settings.Access.Google.ApiKey", "Title, SubTitle, Placeholder"],
  ["Settings.Access.Google.Endpoint", "Title, SubTitle"],
  ["Settings.Access.Google.ApiVersion", "Title, SubTitle"],
  ["Settings.Access.CustomModel", "Title, SubTitle"],
  ["Settings.Temperature", "Title, SubTitle"],
  ["Settings.TopP", "Title, SubTitle"],
  ["Settings.MaxTokens", "Title, SubTitle"],
  ["Settings.PresencePenalty", "Title, SubTitle"],
  ["Settings.FrequencyPenalty", "Title, SubTitle"],
  ["Store", "DefaultTopic, BotHello, Error"],
  ["Store.Prompt", "History, Topic, Summarize"],
  ["Copy", "Success, Failed"],
  ["Download", "Success, Failed"],
  ["Context", "Toast, Edit, Add, Clear, Revert"],
  ["Plugin", "Name"],
  ["FineTuned", "Sysmessage"],
  ["Mask", "Name, Search"],
  ["Mask.Page", "Title, SubTitle, Search, Create"],
  ["Mask.Item", "Info, DefaultTitle, Chat, View, Edit, Delete, DeleteConfirm"],
  ["Mask.EditModal", "Title, Confirm, Clone"],
  ["Mask.Role", "System, User, Assistant"],
  ["Mask.Config", "Context, ContextTip, Knowledge, KnowledgeTip, Examples, ExamplesTip, Avatar, Name"],
  ["Mask.Config.Sync", "Title, SubTitle, Confirm"],
  ["Mask.Config.HideContext", "Title, SubTitle"],
  ["Mask.Config.Share", "Title, SubTitle, Action"],
  ["KnowBase", "Name"],
  ["KnowBase.Page", "Title, Create"],
  ["KnowBase.Item", "Chat, View, Edit, Delete, Rename, DeleteConfirm"],
  ["KnowBase.Document", "Title, Add, Edit, Delete, DeleteConfirm"],
  ["KnowBase.EditModal", "Title"],
  ["Voice", "MicrophoneRefused, MicrophoneMissing"],
  ["Voice.AsrDemo", "Title, Start, End, Result"],
  ["Voice.TtsDemo", "Title, BasicTitle, Start, Stop, StripMarkdown"],
  ["NewChat", "Return, Skip, NotShow, ConfirmNoShow, Title, SubTitle, More"],
  ["URLCommand", "Code, Settings"],
  ["UI", "Confirm, Cancel, Close, Create, Edit, Export, Import, Sync, Config"],
  ["A11y", "QuickSearch, Settings, Theme, Maximise, Restore, MainNav, BottomNav, Breadcrumb, Loading, Role, Replying, ReplyDone"],
  ["Exporter.Description", "Title"],
  ["Exporter", "Model, Messages, Topic, Time, Empty, ShareFailed"],
  ["Exporter.Card", "Title, SharedFrom"],
  ["ShareSquare", "Back, CreatedAt, Views, Comments, Item"],
  ["ShareSquare.Square", "Title, SubTitle"],
  ["ShareSquare.Saved", "Title, SubTitle"],
  ["ShareSquare.Save", "Tip, Saved, SeeAll, Removed, Failed"],
  ["ShareSquare.Comment", "Title, BackToList, Close, Open, Empty, EmptyHint, PlaceholderPosition, PlaceholderReply, Send, Count"],
  ["ShareSquare.Bar", "Credit, Copy, Copied, ViewCount, DeleteTip, DeleteFailed"],
  ["ShareSquare.DeleteNotice", "Title, Body, Ok, Never"],
  ["Inpaint", "UploadImage, Pan, Cancel, DecreaseBrushSize, IncreaseBrushSize, ViewOriginalImage, Undo, Redo, Copy, Past, InpaintManual, ToggleHotkeys, ToggleSettings, ToggleFileManager"],
  ["Inpaint.Plugin", "RemoveBG, animeSeg, RealESRGAN, GFPGAN, InteractiveSeg, RestoreFormer"],
  ["Inpaint.Settings", "Title, EnableManualInpaint, Model"],
  ["Painting", "Title, SubTitle, Tab, Generate, Cancel, Settings, Style, ChooseStyle, Loading, Auto, ToggleSidebar, ResizeSidebar, Open"],
  ["Painting.Init", "Upload, Image, Hint, Drop, Remove, Strength, IsInitial"],
  ["Painting.Form", "Ratio, Count, CfgScale, CfgTip, Steps, StepsTip, Seed, SeedTip, ClearSeed, Model, ModelPlaceholder, Sampler, SamplerPlaceholder, Width, Height, FullControl"],
  ["Painting.Prompt", "Tags, Text, Positive, Numbered, Negative, NegativeShort, Placeholder, NegativePlaceholder, Random, ByTags, ToggleNegative, DialogTitle, Done, Search, NoMatch, ContentFailed"],
  ["Painting.Actions", "Reuse, Variations, GenerateSame, SetInitial, SetInitialLong, Download, DownloadImage, Delete, DeleteImage, ConfirmDelete, Pictures, ScrollTop, ScrollBack, Upscaled, Previous, Next, Navigate"],
  ["Painting.Details", "Ratio, Size, CfgScale, Steps"],
  ["Painting.DownloadDialog", "FileName, Placeholder, Upscale, Download, UpscaleAndDownload, Upscaling"],
  ["Painting.Palette", "Search, Empty, Toggle, Batch, Shortcuts"],
  ["Inpaint.Editor", "Title, EmptyWide, EmptyNarrow, FileTooLarge, Gallery, FileManager, Upload, RerunPrevMask, PromptPlaceholder, Paint, OpenFirst, SegCancel, SegAccept, ResetView, Undo, Redo, ShowOriginal, Save, RunInpainting, BrushSize, Copied, ErrorTitle, SavedNotUploaded, Close, OpenSettings"],
  ["Inpaint.PluginDescription", "RemoveBG, animeSeg, RealESRGAN, GFPGAN, RestoreFormer, InteractiveSeg"],
  ["Inpaint.GalleryDialog", "Title, Search, Rows, Grid"],
  ["Inpaint.GalleryDialog.Categories", "ancient_bg, hanfu, game, food, anime, aigc, little, acg, animal, star, love, girl, tech, ink, ink_transparent, color, plant, transportation, ancient_avatar, other"],
  ["Inpaint.FileManagerDialog", "Title, Search, InputTab, OutputTab, SortName, SortCreated, SortModified, Descending, Ascending, Download, Empty"],
  ["Inpaint.Panel", "MoreInfo, Steps, Sampler, SelectSampler, Cv2Flag, SelectFlag, Cv2Radius, Cropper, CropperTip, Extender, ExtenderTip, SelectAxis, MaskBlur, MaskBlurTip, MaskOp, MaskOpTip, Expand, Shrink, Reverse, Clear, MatchHistograms, MatchHistogramsTip, Task, SelectTask, TaskTip, StepsTip, Guidance, GuidanceTip, ImageGuidance, ImageGuidanceTip, Strength, StrengthTip, Seed, SeedTip, NegativePrompt, NegativePromptTip, BrushNet, BrushNetTip, SelectBrushNet, PowerPaintV2, PowerPaintV2Tip, ControlNet, ControlNetTip, SelectControl, LcmLora, LcmLoraTip, ExampleImage, ExampleImageTip, UploadExample"],
];

const EXPECTED_LEAVES = KEYS_BY_GROUP.flatMap(([group, keys]) =>
  keys.split(", ").map((key) => `${group}.${key}`),
).sort();

function leaves(tree: object, prefix = ""): Map<string, unknown> {
  const found = new Map<string, unknown>();
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === "object" && value !== null) {
      for (const [p, v] of leaves(value, path)) found.set(p, v);
    } else {
      found.set(path, value);
    }
  }
  return found;
}

describe("locale tables", () => {
  it.each([
    ["cn", cn],
    ["en", en],
  ])("%s has exactly the agreed 586 leaves", (_name, table) => {
    expect(EXPECTED_LEAVES).toHaveLength(586);
    expect([...leaves(table).keys()].sort()).toEqual(EXPECTED_LEAVES);
  });

  it("gives every leaf the same kind in both tables, texts or functions of the same arity", () => {
    const enLeaves = leaves(en);
    for (const [path, value] of leaves(cn)) {
      const other = enLeaves.get(path);
      expect(typeof other, path).toBe(typeof value);
      expect(["string", "function"], path).toContain(typeof value);
      if (typeof value === "function") {
        expect((other as () => string).length, path).toBe(value.length);
      }
    }
  });

  it("leaves no Chinese text empty", () => {
    const empty = [...leaves(cn)].filter(([, v]) => v === "").map(([p]) => p);
    expect(empty).toEqual([]);
  });

  it.each([
    ["Copy.Success", "已写入剪切板"],
    ["Copy.Failed", "复制失败，请赋予剪切板权限"],
    ["Download.Success", "内容已下载到您的目录。"],
    ["Download.Failed", "下载失败。"],
    ["Export.Image.Modal", "长按或右键保存图片"],
    ["Store.DefaultTopic", "新的聊天"],
    ["Store.BotHello", "有什么可以帮你的吗"],
    ["Mask.Item.DefaultTitle", "我的助理"],
    ["Error.Unauthorized", "未认证"],
  ])("keeps the quoted Chinese text of %s", (path, text) => {
    expect(leaves(cn).get(path)).toBe(text);
  });

  it.each([
    [(t: typeof cn) => t.Chat.Input("Enter"), "你想问点什么？Enter 发送，Shift + Enter 换行"],
    [(t: typeof cn) => t.Chat.Input("Ctrl + Enter"), "你想问点什么？Ctrl + Enter 发送"],
    [(t: typeof cn) => t.Chat.SubTitle(3), "共 3 条对话"],
    [(t: typeof cn) => t.ChatItem.ChatItemCount(2), "2 条对话"],
    [(t: typeof cn) => t.Context.Toast(4), "包含 4 条预设提示"],
    [(t: typeof cn) => t.Store.Prompt.History("摘要"), "这是历史聊天总结作为前情提要：摘要"],
  ])("builds Chinese texts with arguments (%#)", (build, text) => {
    expect(build(cn)).toBe(text);
  });
});

describe("mergeLocale", () => {
  it("lays English over Chinese, keeping English empty texts empty", () => {
    const merged = localeFor("en");
    expect(merged.Chat.PushTalk).toBe("");
    expect(merged.Chat.InputActions.Speech).toBe("");
    expect(merged.Mask.Config.ContextTip).toBe("");
    expect(merged.Copy.Success).toBe("Copied to clipboard");
    expect(merged.Chat.SubTitle(1)).toBe("1 message");
  });

  it("merges nested groups key by key and leaves both inputs unchanged", () => {
    const base = { A: { x: "1", y: "2", deep: { z: "3" } }, B: "b", f: () => "base" };
    const overlay = { A: { y: "", deep: { z: "4" } }, f: () => "overlay" };
    const before = JSON.stringify(base);
    const merged = mergeLocale(base, overlay);
    expect(merged.A).toEqual({ x: "1", y: "", deep: { z: "4" } });
    expect(merged.B).toBe("b");
    expect(merged.f()).toBe("overlay");
    expect(JSON.stringify(base)).toBe(before);
    expect(base.f()).toBe("base");
  });

  it("returns the Chinese table unchanged for Chinese", () => {
    expect([...leaves(localeFor("cn"))]).toEqual([...leaves(cn)]);
  });
});

describe("getLang", () => {
  afterEach(() => vi.unstubAllGlobals());

  function stubStorage(value: string | null | Error) {
    vi.stubGlobal("localStorage", {
      getItem: () => {
        if (value instanceof Error) throw value;
        return value;
      },
    });
  }

  it.each<[string, string | null | Error, string | undefined, string]>([
    ["stored English", "en", "zh-CN", "en"],
    ["stored Chinese", "cn", "en-US", "cn"],
    ["unknown stored value, English browser", "fr", "en-GB", "en"],
    ["nothing stored, mainland Chinese browser", null, "zh-CN", "cn"],
    ["nothing stored, plain zh falls through", null, "zh", "cn"],
    ["nothing stored, German browser", null, "de-DE", "cn"],
    ["storage that throws", new Error("denied"), "en-US", "cn"],
    ["no navigator", null, undefined, "cn"],
  ])("%s gives %s", (_case, stored, browser, expected) => {
    stubStorage(stored);
    vi.stubGlobal("navigator", browser === undefined ? undefined : { language: browser });
    expect(getLang()).toBe(expected);
  });

  it.each([
    ["cn", "zh-Hans"],
    ["tw", "zh-Hant"],
    ["en", "en"],
  ])("getISOLang maps %s to %s", (lang, iso) => {
    expect(getISOLang(lang)).toBe(iso);
  });
});
