import type { NextConfig } from "next";

// A static export: the desktop host embeds it and the local services serve it.
const nextConfig: NextConfig = {
  output: "export",
  trailingSlash: false,
  images: { unoptimized: true },
};

export default nextConfig;
