import { describe, expect, it } from "vitest";
import { chatPlugIns, registerChatPlugIns } from "./plug-ins";

const speech = { startSpeechRecognition: () => {}, stopSpeechRecognition: () => {} };
const openExporter = () => {};

describe("chat plug-ins", () => {
  // The chat screen plugs in speech and its frame the exporter; React may unplug them in either order.
  it.each([
    ["speech first", ["speech", "exporter"]],
    ["exporter first", ["exporter", "speech"]],
  ])("unplugging %s leaves the other in place until it goes too", (_name, order) => {
    const unplug = { speech: registerChatPlugIns({ speech }), exporter: registerChatPlugIns({ openExporter }) };
    unplug[order[0] as keyof typeof unplug]();
    expect(chatPlugIns()).toEqual(order[0] === "speech" ? { openExporter } : { speech });
    unplug[order[1] as keyof typeof unplug]();
    expect(chatPlugIns()).toEqual({});
  });

  it("a plug-in registered in another's place is not removed when the older one unplugs", () => {
    const older = registerChatPlugIns({ speech });
    const newer = { ...speech };
    const unplugNewer = registerChatPlugIns({ speech: newer });
    older();
    expect(chatPlugIns().speech).toBe(newer);
    unplugNewer();
    expect(chatPlugIns()).toEqual({});
  });
});
