import { useCallback, useState, type ComponentType } from "react";
import { HelpMenu } from "./help/HelpMenu";
import { HistoryScreen } from "./screens/HistoryScreen";
import { HomeScreen } from "./screens/HomeScreen";
import { ProfileEditScreen } from "./screens/ProfileEditScreen";
import { ProfileListScreen } from "./screens/ProfileListScreen";
import { ResultScreen } from "./screens/ResultScreen";
import { RunningScreen } from "./screens/RunningScreen";
import { HelpMenuSlot } from "./shell/helpMenuSlot";
import { NavigationContext, type ScreenState } from "./shell/navigation";

function Screen({ state }: { state: ScreenState }) {
  switch (state.name) {
    case "home":
      return <HomeScreen />;
    case "profile-list":
      return <ProfileListScreen />;
    case "profile-edit":
      return <ProfileEditScreen profileId={state.profileId} cancelTo={state.cancelTo ?? "profile-list"} />;
    case "running":
      return <RunningScreen runId={state.runId} profileId={state.profileId} />;
    case "result":
      return <ResultScreen {...state} />;
    case "history":
      return <HistoryScreen />;
  }
}

export interface AppProps {
  initialScreen?: ScreenState;
  /** The menu at the end of every header; null leaves the headers without one. */
  helpMenu?: ComponentType | null;
}

/** The root: holds the one navigation value and shows the screen it names, created afresh on every move. */
export function App({ initialScreen = { name: "home" }, helpMenu = HelpMenu }: AppProps) {
  const [current, setCurrent] = useState<{ state: ScreenState; visit: number }>({ state: initialScreen, visit: 0 });
  const navigate = useCallback((state: ScreenState) => {
    setCurrent((previous) => ({ state, visit: previous.visit + 1 }));
  }, []);
  return (
    <NavigationContext.Provider value={navigate}>
      <HelpMenuSlot.Provider value={helpMenu}>
        <Screen key={current.visit} state={current.state} />
      </HelpMenuSlot.Provider>
    </NavigationContext.Provider>
  );
}
