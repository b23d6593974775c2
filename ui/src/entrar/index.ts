import "./entrar.css";
export { CampoRotulado } from "./CampoRotulado";
export { CampoSenha } from "./CampoSenha";
export { EtapasDoLogin } from "./EtapasDoLogin";
export { RodapeEntrar, TelaEntrar } from "./TelaEntrar";
export { useEnvioLogin } from "./useEnvioLogin";
