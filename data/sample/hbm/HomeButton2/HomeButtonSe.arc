home-button menu archive HomeButtonSe.arc for the host's menu library, which reads none of it
