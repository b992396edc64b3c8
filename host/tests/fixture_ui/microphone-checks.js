// Pressing "m" asks for the microphone, then for the camera, and reports both outcomes (and
// whether the granted stream carries sound) through the clipboard.
const reportMicrophone = (value) => window.__QUORVEL__.clipboard.writeText(JSON.stringify({ microphone: value }));

async function ask(constraints) {
  try {
    const stream = await navigator.mediaDevices.getUserMedia(constraints);
    const tracks = stream.getTracks().map((track) => track.kind);
    stream.getTracks().forEach((track) => track.stop());
    return { granted: true, tracks };
  } catch (error) {
    return { granted: false, error: error.name };
  }
}

document.addEventListener("keydown", async (event) => {
  if (event.key !== "m") return;
  const audio = await ask({ audio: true });
  const video = await ask({ video: true });
  const both = await ask({ audio: true, video: true });
  reportMicrophone({ audio, video, both });
});
