import { buildSettings } from "@/lib/build-settings";

/** The site's address for the sitemap; the local front-end server when none is set. */
export function siteUrlForLinks(): string {
  return buildSettings.siteUrl || "http://127.0.0.1:8172";
}
