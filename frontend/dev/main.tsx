// Development entry: the real page on a simulated back end (never part of the build).
import { createRoot } from "react-dom/client";
import "../src/index.css";
import { setTransport } from "../src/bridge";
import { App } from "../src/App";
import { createFakeBackend, optionsFromQuery } from "./fakeBackend";

setTransport(createFakeBackend(optionsFromQuery(location.search)));
createRoot(document.getElementById("root")!).render(<App />);
