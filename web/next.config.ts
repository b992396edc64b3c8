import type { NextConfig } from "next";

// Build settings handed to the client bundle; lib/build-settings.ts reads them and fills
// in the defaults. (Owned by the state side; please leave this line and `env` as they are.)
import { BUILD_SETTING_NAMES } from "./lib/build-settings";

// A static export: the desktop host embeds it and the local services serve it.
const nextConfig: NextConfig = {
  output: "export",
  trailingSlash: false,
  images: { unoptimized: true },
  // The export is checked without the tests, so a test's typing slip cannot stop the
  // product from building; `npx tsc --noEmit` still checks everything.
  typescript: { tsconfigPath: "tsconfig.build.json" },
  env: Object.fromEntries(BUILD_SETTING_NAMES.map((name) => [name, process.env[name] ?? ""])),
};

export default nextConfig;
