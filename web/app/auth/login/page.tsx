"use client";

import { LoginView } from "@/components/auth";

export default function LoginPage() {
  return <LoginView />;
}
