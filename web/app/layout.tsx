import type { Metadata, Viewport } from "next";
import type { ReactNode } from "react";
import { AppFrame } from "@/components/shell/app-frame";
import { makeBuildInfo } from "@/lib/build-info";
import { CLIENT_CONFIG_META } from "@/lib/client-config";
import { DARK_THEME_COLOR, LIGHT_THEME_COLOR } from "@/lib/theme";
import "./globals.css";

export const metadata: Metadata = {
  title: "Quorvel",
  description: "Quorvel，你的桌面智能助理：对话、助理、知识库与智能修图",
  manifest: "/site.webmanifest",
  icons: { icon: "/favicon.svg", apple: "/apple-touch-icon.png" },
};

export const viewport: Viewport = {
  width: "device-width",
  initialScale: 1,
  maximumScale: 1,
  themeColor: [
    { media: "(prefers-color-scheme: light)", color: LIGHT_THEME_COLOR },
    { media: "(prefers-color-scheme: dark)", color: DARK_THEME_COLOR },
  ],
};

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    // The theme provider and the theme setting put classes on <html> and <body>.
    <html lang="zh-Hans" suppressHydrationWarning>
      <head>
        <meta name={CLIENT_CONFIG_META} content={JSON.stringify(makeBuildInfo())} />
      </head>
      <body suppressHydrationWarning>
        <AppFrame>{children}</AppFrame>
      </body>
    </html>
  );
}
