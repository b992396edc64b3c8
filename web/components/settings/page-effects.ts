"use client";

import { useRouter } from "next/navigation";
import { useEffect, useRef } from "react";
import { getClientConfig } from "@/lib/client-config";
import { Route } from "@/lib/navigation";
import { useAccessStore } from "@/stores/access";

export type EscapeAction = "none" | "close-picker" | "go-home";

/** The part of a key event that decides what Escape does. */
export interface EscapeKey {
  key: string;
  isComposing?: boolean;
  defaultPrevented?: boolean;
  target?: EventTarget | null;
}

// Escape inside these belongs to them: it closes the menu or dialog, not the page.
const OWNS_ESCAPE = '[role="menu"], [role="dialog"], [role="listbox"], [role="alertdialog"]';

/**
 * What Escape does on the settings page: an open emoji picker closes first, an
 * input method's composition or an open menu keeps the key, otherwise it goes home.
 */
export function escapeAction(event: EscapeKey, pickerOpen: boolean): EscapeAction {
  if (event.key !== "Escape" || event.isComposing || event.defaultPrevented) return "none";
  if (pickerOpen) return "close-picker";
  const target = event.target;
  if (typeof Element !== "undefined" && target instanceof Element && target.closest(OWNS_ESCAPE)) return "none";
  return "go-home";
}

/** While the page is shown, Escape goes to "/" (or closes the emoji picker first). */
export function useEscapeGoesHome(pickerOpen: boolean, closePicker: () => void) {
  const router = useRouter();
  // The listener stays put; it reads the latest picker state through the ref.
  const state = useRef({ pickerOpen, closePicker });
  state.current = { pickerOpen, closePicker };

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const action = escapeAction(event, state.current.pickerOpen);
      if (action === "close-picker") state.current.closePicker();
      else if (action === "go-home") router.push(Route.Home);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [router]);
}

/** Inside the desktop application, opening the settings turns on the user's own model service. */
export function markCustomConfigInApp(): void {
  if (getClientConfig().isApp !== true) return;
  const access = useAccessStore.getState();
  if (access.useCustomConfig !== true) {
    access.update((state) => {
      state.useCustomConfig = true;
    });
  }
}
