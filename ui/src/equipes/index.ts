export { CartaoEquipes } from "./CartaoEquipes";
export { TelaEquipes } from "./TelaEquipes";
export { useEquipes, type Equipe } from "./api";
