import { EditorScreen } from "@/components/editor/editor-screen";

export default function PaintPage() {
  return <EditorScreen />;
}
