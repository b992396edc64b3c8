import { GenerateScreen } from "@/components/generate/generate-screen";

export default function GeneratePage() {
  return <GenerateScreen />;
}
