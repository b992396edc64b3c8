"use client";

import Link from "next/link";
import type { ComponentProps } from "react";

/**
 * The app's in-window link. Every page and script ships inside the executable, so fetching a
 * route ahead of a click saves nothing; prefetching would only load other screens' code and
 * payloads at start and keep them in the webview's memory. Links fetch their route on click.
 */
export function AppLink({ prefetch = false, ...props }: ComponentProps<typeof Link>) {
  return <Link prefetch={prefetch} {...props} />;
}
