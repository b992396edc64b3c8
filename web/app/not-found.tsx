import { AppLink as Link } from "@/components/ui/app-link";

export default function NotFound() {
  return (
    <main className="flex h-screen flex-col items-center justify-center gap-3">
      <h1 className="text-xl font-semibold">404</h1>
      <Link href="/" className="text-primary underline">
        Quorvel
      </Link>
    </main>
  );
}
