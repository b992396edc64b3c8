export default function Home() {
  return <main>Quorvel</main>;
}
