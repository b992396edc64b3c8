// The editor screen's own state: the view transform, pan mode, compare and the open panels.
// Not persisted; the editor store holds everything that outlives the screen.
import { useLayoutEffect } from "react";
import { create } from "zustand";

export interface ViewState {
  scale: number;
  fit: number;
  x: number;
  y: number;
  /** A stroke is being captured (primary button held on the picture). */
  capturing: boolean;
  /** The reset animation runs. */
  animating: boolean;
  panning: boolean;
  spaceHeld: boolean;
  altHeld: boolean;
  comparing: boolean;
  settingsOpen: boolean;
  galleryOpen: boolean;
  fileManagerOpen: boolean;
  /** The brush preview in the window's centre (after the slider moved). */
  brushPreview: boolean;
  set(fields: Partial<ViewState>): void;
  /** Centres the picture at the fit scale, animated. */
  reset(width: number, height: number, windowWidth: number, windowHeight: number, fit: number): void;
}

export const MAX_ZOOM = 10;
export const ZOOM_STEP = 0.05;

/** How every visit of the screen starts: no mode on, no dialog open, the settings panel open. */
export const VISIT_START = {
  capturing: false,
  panning: false,
  spaceHeld: false,
  altHeld: false,
  comparing: false,
  settingsOpen: true,
  galleryOpen: false,
  fileManagerOpen: false,
  brushPreview: false,
} satisfies Partial<ViewState>;

export const useViewStore = create<ViewState>()((set) => ({
  scale: 1,
  fit: 1,
  x: 0,
  y: 0,
  animating: false,
  ...VISIT_START,
  set: (fields) => set(fields),
  reset(width, height, windowWidth, windowHeight, fit) {
    set({
      scale: fit,
      fit,
      x: (windowWidth - width * fit) / 2,
      y: (windowHeight - height * fit) / 2,
      animating: true,
    });
    setTimeout(() => set({ animating: false }), 200);
  },
}));

/** The view is as reset: at the fit scale and centred. */
export function isViewAtFit(v: ViewState, width: number, height: number): boolean {
  const cx = (window.innerWidth - width * v.fit) / 2;
  const cy = (window.innerHeight - height * v.fit) / 2;
  return Math.abs(v.scale - v.fit) < 1e-6 && Math.abs(v.x - cx) < 0.5 && Math.abs(v.y - cy) < 0.5;
}

/**
 * The store outlives the screen; a visit must not find the last one's dialogs or pan mode
 * still on, so each starts (before its first paint) and ends as VISIT_START.
 */
export function useEditorVisit() {
  useLayoutEffect(() => {
    useViewStore.getState().set(VISIT_START);
    return () => useViewStore.getState().set(VISIT_START);
  }, []);
}
