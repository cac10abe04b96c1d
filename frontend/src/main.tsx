import { createRoot } from "react-dom/client";
import "./index.css";
import { setTransport } from "./bridge";
import { createDefaultTransport } from "./bridge/transport";
import { App } from "./App";

// Connect before the first screen asks for anything, so the desktop window learns
// at once that the page is ready for events.
setTransport(createDefaultTransport());
createRoot(document.getElementById("root")!).render(<App />);
