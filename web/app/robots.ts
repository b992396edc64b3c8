import type { MetadataRoute } from "next";
import { siteUrlForLinks } from "./site-url";

export const dynamic = "force-static";

export default function robots(): MetadataRoute.Robots {
  return { rules: { userAgent: "*", allow: "/" }, sitemap: `${siteUrlForLinks()}/sitemap.xml` };
}
