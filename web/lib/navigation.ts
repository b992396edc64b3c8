/** The paths the code navigates to by name. */
export const Route = {
  Home: "/",
  Chat: "/chat",
  NewChat: "/chat/new-chat",
  Settings: "/settings",
  Agent: "/agent",
  AgentCustom: "/agent/custom",
  KnowBase: "/knowledge",
  Register: "/auth/register",
  Login: "/auth/login",
  GenerateImage: "/generate",
  Painting: "/paint",
  Share: "/share",
  ShareSave: "/share/save",
  Help: "/help",
} as const;

export type RoutePath = (typeof Route)[keyof typeof Route];

export interface NavEntry {
  title: string;
  en: string;
  href: string;
  keywords: string[];
  description: string;
}

/** The application entries of the sidebar and the quick search palette, in order. */
export const NAV_ENTRIES: readonly NavEntry[] = [
  {
    title: "智能助理",
    en: "Agent",
    href: Route.Agent,
    keywords: ["@", "agent", "zhinengzhuli"],
    description: "智能助理，选择一个工作或生活助理",
  },
  {
    title: "智能对话",
    en: "Chat",
    href: Route.Chat,
    keywords: ["@", "chat", "zhinengduihua"],
    description: "智能对话，可以跟助理进行智能对话",
  },
  {
    title: "分享广场",
    en: "Share",
    href: Route.Share,
    keywords: ["share", "fenxiangguangchang"],
    description: "分享广场，可以查看其他人分享的优秀会话",
  },
  {
    title: "知识库",
    en: "Knowledge",
    href: Route.KnowBase,
    keywords: ["@", "know", "zhishiku"],
    description: "知识库，用于文档知识问答",
  },
  {
    title: "智能修图",
    en: "Paint",
    href: Route.Painting,
    keywords: ["paint", "tupianbianji"],
    description: "可以进行一键抠图，交互式擦除，水印去除，人脸修复等",
  },
  {
    title: "帮助",
    en: "Help",
    href: Route.Help,
    keywords: ["help", "bangzhu"],
    description: "帮助，可以查看帮助文档",
  },
];

export interface DownloadEntry {
  title: string;
  en: string;
  /** Empty when there is nothing to download yet. */
  href: string;
  description: string;
}

/**
 * The download entries below the navigation: the desktop build for the user's
 * platform first, then the mobile builds.
 */
export function downloadEntries(objectStoreUrl: string, applePlatform: boolean): DownloadEntry[] {
  const desktop: DownloadEntry = applePlatform
    ? {
        title: "QuorvelMac版",
        en: "MacOS",
        href: `${objectStoreUrl}/releases/Quorvel_1.0.0_universal.dmg`,
        description: "下载MacOS版Quorvel软件",
      }
    : {
        title: "QuorvelWindows版",
        en: "Windows",
        href: `${objectStoreUrl}/releases/Quorvel_1.0.0_x64_zh-CN.msi`,
        description: "下载Windows版Quorvel软件",
      };
  return [
    desktop,
    {
      title: "QuorvelAndroid版",
      en: "android",
      href: `${objectStoreUrl}/releases/Quorvel1.0.apk`,
      description: "下载Android版Quorvel软件",
    },
    { title: "QuorvelIOS版", en: "ios", href: "", description: "敬请期待" },
  ];
}

/** The entries of the bottom bar on narrow screens. */
export const MOBILE_NAV_ENTRIES = [
  { title: "对话", en: "Chat", href: Route.Home },
  { title: "发现", en: "Discover", href: Route.Agent },
  { title: "广场", en: "Square", href: Route.Share },
  { title: "设置", en: "Settings", href: Route.Settings },
] as const;

/**
 * The route a location names: the host and the UI server also answer "/x.html"
 * and "/x/index.html" for "/x", and a trailing "/" names the same page.
 */
export function normalisePath(pathname: string): string {
  let path = pathname.split(/[?#]/)[0] || "/";
  path = path.replace(/\/index\.html$/, "/").replace(/\.html$/, "");
  if (path.length > 1) path = path.replace(/\/+$/, "");
  return path || "/";
}

/**
 * The href of the highlighted navigation entry: the one whose href is a prefix
 * of the path, where "/" counts as "/agent". Undefined when none is.
 */
export function activeNavHref(pathname: string): string | undefined {
  const path = normalisePath(pathname);
  const effective = path === Route.Home ? Route.Agent : path;
  return NAV_ENTRIES.find((entry) => effective.startsWith(entry.href))?.href;
}
