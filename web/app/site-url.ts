import { buildSettings } from "@/lib/build-settings";

/** The site's address for the sitemap (the local front-end server unless the build names one). */
export function siteUrlForLinks(): string {
  return buildSettings.siteUrl;
}
