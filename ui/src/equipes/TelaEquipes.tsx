import { CartaoEquipes } from "./CartaoEquipes";

/** The teams card as a screen of its own; without "equipes:ler" the content area stays empty. */
export function TelaEquipes() {
  return <CartaoEquipes tituloPrincipal />;
}
