// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useEditorVisit, useViewStore } from "./view-store";

afterEach(cleanup);

function Visit() {
  useEditorVisit();
  return null;
}

describe("editor visits", () => {
  it("a new visit finds no dialog open, no mode on, and the settings panel open", () => {
    const first = render(<Visit />);
    useViewStore.getState().set({ galleryOpen: true, fileManagerOpen: true, panning: true, comparing: true, settingsOpen: false });
    first.unmount();
    render(<Visit />);
    expect(useViewStore.getState()).toMatchObject({ galleryOpen: false, fileManagerOpen: false, panning: false, comparing: false, settingsOpen: true });
  });
});
